#pragma once
// CMemoryCacheSetupDlg: dialog 298 of File > System Setup > Memory and cache.
// It sets the folder of the swap file (used from the next start) and the
// memory the tile memory leaves free for the rest of the system, shown also
// as the share of physical memory the system keeps. OK writes the profile
// section "SystemSetUp"; the command then gives the tile memory its new
// reserve.
#include "platform/core/Types.h"

#include <QDialog>
#include <QString>

#include <cstdint>

class QComboBox;
class QLineEdit;
class QWidget;

class CMemoryCacheSetupDlg : public QDialog
{
public:
  static constexpr int IDC_SWAP_DISK = 1428;
  static constexpr int IDC_PHYSICAL = 1429;
  static constexpr int IDC_SYSTEM_USE = 1430;
  static constexpr int IDC_FREE_MEMORY = 1431;
  static constexpr int IDOK_SETUP = 1432;
  static constexpr int IDC_GRAY_LEVELS = 1436;

  // physicalBytes: installed memory; 0 asks the machine.
  explicit CMemoryCacheSetupDlg(QWidget* parent = nullptr, std::int64_t physicalBytes = 0);
  ~CMemoryCacheSetupDlg() override;

  // System use from free memory, the folder list with the swap folder chosen.
  void OnInitDialog();
  // Leaving the free-memory edit: at least 20 MB, at most half of physical
  // memory; system use follows.
  void OnFreeMemoryLeft();
  // Leaving the system-use edit: free memory from the share, then the same.
  void OnSystemUseLeft();

  QString m_strSwapDisk; // profile "SystemSetUp" / "TmpDisk"
  int m_nFreeMem = 0;    // MB, set by the caller
  int m_nSystemUse = 0;  // percent
  int m_nPhysical = 0;   // MB
  int m_nGrayLevels = 256;

  QComboBox* m_pSwapDisk = nullptr;
  QLineEdit* m_pFreeMem = nullptr;
  QLineEdit* m_pSystemUse = nullptr;
  QLineEdit* m_pPhysical = nullptr;

protected:
  // OK: the controls' values into the members and the profile.
  void accept() override;

private:
  void ReadControls();
  void ShowMemory();
};

// Free memory raised to 20 MB, then lowered to half of physical memory (MB).
int ClampFreeMemory(int freeMB, int physicalMB);
// The share of physical memory the system keeps: 100 - free x 100 / physical.
int SystemUseOf(int freeMB, int physicalMB);

// File > System Setup > Memory and cache: runs the dialog with the tile
// memory's reserve in MB and, after OK, gives the tile memory the reserve
// chosen. Returns the dialog's result.
int RunMemoryCacheCommand(QWidget* parent);
