#pragma once

// Component names the main component gives its widgets. The slider
// look-and-feels compare against them to place value popups, so they are
// spelled exactly as the panel sets them, including "Balace".
namespace PanelComponentName
{
inline constexpr const char* firstStripPan = "hSlider1-0";
inline constexpr const char* lastStripPan = "hSlider1-7";
inline constexpr const char* lastGroupBalance = "hSlider2-3";
inline constexpr const char* stereoBalance12 = "hSliderSTEREOBalace12";
inline constexpr const char* stereoBalance12b = "hSliderSTEREOBalace12b";
inline constexpr const char* stereoBalance34 = "hSliderSTEREOBalace34";
inline constexpr const char* stereoBalance34b = "hSliderSTEREOBalace34b";

// Every input-pair balance slider carries this in its name.
inline constexpr const char* stereoBalanceTag = "STEREOBalace";

inline constexpr const char* burgerMenuListBox = "QVXBurgerMenuListBox";
} // namespace PanelComponentName
