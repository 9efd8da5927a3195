#pragma once
// Profiles for the colour tests, written by Little CMS: an sRGB profile and
// copies of the shipped CMYK printer profile, each with a description of
// the test's choosing, so that lists of several can be told apart.
#include "color/LittleCms.h"
#include "tests/support/SourceTree.h"

#include <filesystem>
#include <string>

inline void SetProfileDescription(cmsHPROFILE h, const char* description)
{
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", description);
  cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
  cmsWriteTag(h, cmsSigDeviceModelDescTag, mlu);
  cmsMLUfree(mlu);
}

inline std::string SaveRgbProfile(const std::string& path, const char* description)
{
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  cmsHPROFILE h = cmsCreate_sRGBProfile();
  SetProfileDescription(h, description);
  cmsSaveProfileToFile(h, path.c_str());
  cmsCloseProfile(h);
  return path;
}

inline std::string SaveCmykProfile(const std::string& path, const char* description)
{
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  cmsHPROFILE h = cmsOpenProfileFromFile(ShippedResource("profile/output/DefaultCMYK.icm").c_str(), "r");
  SetProfileDescription(h, description);
  cmsSaveProfileToFile(h, path.c_str());
  cmsCloseProfile(h);
  return path;
}
