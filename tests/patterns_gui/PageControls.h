#pragma once
// A page's control by its id, as the pages name their controls.
#include "platform/core/Types.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

template <class T>
T* Find(QWidget* parent, UINT id)
{
  T* w = parent->findChild<T*>(QString::number(id));
  EXPECT_TRUE(w) << id;
  return w;
}
