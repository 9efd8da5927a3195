#pragma once
// Texts the stripe design sheet and the stripe-and-border dialog share: the
// unit and resolution controls, the design data box and the .stp file filter.
#include "platform/gui/ModalDialog.h"

inline const DIALOGTEXT kStripeResolution = {"Resolution(DPI):", "分辨率(DPI):", "解析度(DPI):"};
inline const DIALOGTEXT kStripeUnit = {"Unit:", "单位:", "單位:"};
// In the order of the unit codes: 0 Pixel, 1 Inch, 2 mm.
inline const DIALOGTEXT kStripeUnits[] = {{"Pixel", "像素", "像素"}, {"Inch", "英寸", "英吋"}, {"mm", "毫米", "公釐"}};
inline const DIALOGTEXT kStripeDesignData = {"Design Data", "设计数据", "設計資料"};

inline const char* const kStpFilterName = "Stripe Design Data Files (*.stp)";
inline const char* const kStpPattern = "*.stp";
