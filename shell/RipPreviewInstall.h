#pragma once
// Hands the design view's RIP preview its screening: the preview command's
// make / prepare / release calls, the view's row screener, the paint
// context's releaser, and the boxes that show a screening's messages and
// build failures. Called once at start-up.
void InstallRipPreviewScreening();
