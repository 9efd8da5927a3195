#pragma once
// "Film Catalogue" (dialog 256, command 32951): the window of the film
// catalogue. It holds the controls only; the settings, the checks and the
// combination are the film catalogue's own (halftone/FilmCatalogue.h).
#include "halftone/FilmCatalogue.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class CFilmCatalogueDialog : public QDialog
{
public:
  enum
  {
    IDC_SOURCE1 = 1180,
    IDC_SOURCE2 = 1181,
    IDC_BROWSE1 = 1182,
    IDC_BROWSE2 = 1183,
    IDC_DEST = 1185,
    IDC_BROWSE_DEST = 1186,
    IDC_CENTER_X = 1188,
    IDC_CENTER_Y = 1189,
    IDC_OFFSET_X = 1192,
    IDC_OFFSET_Y = 1193,
    IDC_OR = 1195,
    IDC_AND_NOT = 1196,
    IDC_OK = 1197,
  };

  explicit CFilmCatalogueDialog(QWidget* parent = nullptr);

  // The settings into the controls and the enabled states.
  void OnInitDialog();
  // Controls to the model (FALSE after the box of an offset that is no
  // integer) or the model to the controls.
  BOOL UpdateData(BOOL bSaveAndValidate);
  // The offsets follow their centring; the label goes only when both centre.
  void SetEnabledStates();
  // A path edit left: its extension becomes ".tif".
  void OnPathEdited(int id);
  void OnBrowse(int id);
  // Ok: the model saves the settings, checks and combines; a failure is
  // boxed and the dialog stays open.
  void accept() override;

  // Where the Browse buttons ask for a file (the title and whether it must
  // exist); tests answer instead of a user.
  using FilmFileChooser = std::function<std::string(QWidget* parent, const char* title, bool mustExist)>;
  static FilmFileChooser SetFilmFileChooser(FilmFileChooser chooser);

  CFilmCatalogueDlg m_model;
  QLineEdit* Edit(int id) const;
  QCheckBox* m_pCenterX = nullptr;
  QCheckBox* m_pCenterY = nullptr;
  QLabel* m_pOffsetLabel = nullptr;
  QRadioButton* m_pOr = nullptr;
  QRadioButton* m_pAndNot = nullptr;
};

// Command 32951: the dialog, modally; its result.
int RunFilmCatalogueDialog(QWidget* parent);
