#pragma once
// Pictures of the shape tools' pages for the reports: the widget at its hint
// (at least 260 x 160), written as <name>.png to $ORVO_SHOT_DIR when that is set.
#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <string>

inline void Shot(QWidget& w, const std::string& name)
{
  const char* dir = std::getenv("ORVO_SHOT_DIR");
  if (!dir)
    return;
  w.resize(w.sizeHint().expandedTo(QSize(260, 160)));
  w.show();
  QApplication::processEvents();
  w.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
  w.hide();
}
