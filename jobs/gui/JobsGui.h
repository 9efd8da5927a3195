#pragma once
// The library's registration: the runners of Image Metric (20099), Page
// Setup (20077) and Print Marks Set (20167), and the Align and Interval
// panel's builder.
void RegisterJobsGui();
