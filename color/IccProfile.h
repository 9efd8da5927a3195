#pragma once
// CIccProfile: one ICC profile opened through Little CMS and up to two
// transforms between its device space and 16-bit CIE Lab (the version-2
// encoding of TYPE_Lab_16: L 0..100 as 0..65280, a and b -128..127.996 as
// 0..65535). The three subclasses add only the device-class test of
// IsValid: a scanner, a monitor or a printer profile.
//
// Queries on a holder without a profile answer -1, an empty text or
// nothing; nothing is ever reported to the user. Callers may build
// transforms of their own from m_hProfile but never close it.
//
// Profile names given as paths are matched without regard to case, folder
// by folder, so that names written in settings and documents in any case
// find the file.
#include "color/LittleCms.h"

#include <string>

class CIccProfile
{
public:
  CIccProfile() = default;
  virtual ~CIccProfile();
  CIccProfile(const CIccProfile&) = delete;
  CIccProfile& operator=(const CIccProfile&) = delete;

  // Closes an open profile first (transforms stay as they are). "" and
  // "none" (any case) mean no profile and return 0; otherwise 1 when the
  // file opened as a profile, else 0.
  int Open(const std::string& path);
  // The same on a profile held in memory (an embedded profile); 0 when
  // Little CMS refuses the bytes.
  int OpenFromMemory(const void* data, std::size_t size);
  void Close();

  virtual int IsValid() const { return 0; }
  virtual void ApplyDeviceClass() {}

  // The 32-bit ICC signature, or -1 without a profile.
  int GetDeviceClass() const;
  int GetColorSpace() const;
  // The product name by the first interface's rule; empty without a profile.
  std::string GetDescription() const;

  // which: bit 1 the device-to-Lab transform, bit 2 the Lab-to-device one,
  // format the caller's device pixel format (old-interface word). Returns 0
  // and changes nothing without a profile or with which outside 1..3;
  // otherwise rebuilds the transforms asked for and returns 1, also when
  // Little CMS built none (the member is then null).
  int CreateLabTransforms(int format, int intent, int which);
  // count pixels of 16-bit Lab to the device format; nothing without the
  // Lab-to-device transform.
  void LabToDevice(const unsigned short* lab16, void* out, int count) const;

  cmsHPROFILE m_hProfile = nullptr;
  cmsHTRANSFORM m_hToLab = nullptr;
  cmsHTRANSFORM m_hFromLab = nullptr;

protected:
  bool HasDeviceClass(cmsUInt32Number signature) const;
};

class CInputIccProfile : public CIccProfile
{
public:
  int IsValid() const override { return HasDeviceClass(cmsSigInputClass); }
};

class CMonitorIccProfile : public CIccProfile
{
public:
  int IsValid() const override { return HasDeviceClass(cmsSigDisplayClass); }
};

class COutputIccProfile : public CIccProfile
{
public:
  int IsValid() const override { return HasDeviceClass(cmsSigOutputClass); }
  // Marks the open profile as a printer profile (in memory only).
  void ApplyDeviceClass() override;
};

// Encodes one Lab colour as 16-bit version-2 Lab: L clamped to 0..100, a and
// b to -128..127.9961 (a value that is not a number takes the lower bound),
// then L x 652.8 and (a + 128) x 256, each rounded half up.
void LabToLab16(double L, double a, double b, unsigned short out[3]);

// The existing file whose path equals path without regard to case in each
// of its names ('\\' taken as a folder separator); the path itself when it
// exists as written; empty when nothing matches.
std::string FindFileNoCase(const std::string& path);
