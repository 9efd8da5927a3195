#pragma once
// The library's registration: the stripe and border tool (32959, 32961) with
// the stripe design sheet's runner, the check and block tools (32955, 32960)
// and the runner of Tie layout arrangement (32969).
void RegisterPatternsGui();
