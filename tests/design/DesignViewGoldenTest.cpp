// A known three-layer design as the view paints it at 1:1, 4:1 and 1:4,
// compared with images kept in tests/shell/golden. Setting
// ORVO_UPDATE_GOLDEN=1 writes the images anew (look at them before
// committing). With ORVO_SHOT_DIR set, the main window showing the design
// is saved there in the three languages. The main window's layout (tool
// palette, design window, palette bar, status bar and the Layers panel) is
// kept as an image too, compared coarsely so that other fonts pass.
#include "platform/core/StringTable.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/BlockShare.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class DesignViewGoldenTest : public DesignFixture
{
protected:
  // Layer 0: a 24-bit colour ramp; layer 1: 8-bit stripes in the design
  // palette; layer 2: a 24-bit checker of half the resolution, so each of
  // its pixels covers 2 x 2. Overlay mode blends them by their opacities.
  COstrelDoc* ThreeLayerDesign()
  {
    COstrelDoc* doc = NewDesign(24, 64, 48);
    if (!doc)
      return nullptr;
    CTiledImage* ramp = doc->m_aLayers[0];
    std::vector<BYTE> row(64 * 3);
    for (int y = 0; y < 48; ++y)
    {
      for (int x = 0; x < 64; ++x)
      {
        row[3 * x] = static_cast<BYTE>(x * 4);
        row[3 * x + 1] = static_cast<BYTE>(y * 5);
        row[3 * x + 2] = static_cast<BYTE>(255 - x * 2);
      }
      ramp->WriteRow(row.data(), y);
    }
    ramp->m_nOpacity = 55;
    auto stripes = std::make_unique<CTiledImage>();
    stripes->Create(64, 48, 8, 0xFF);
    for (int i = 0; i < 256; ++i)
      stripes->m_pPalette[i] = RGBQUAD{static_cast<BYTE>(i * 37), static_cast<BYTE>(i * 91), static_cast<BYTE>(i * 13), 0};
    std::vector<BYTE> idx(64);
    for (int y = 0; y < 48; ++y)
    {
      for (int x = 0; x < 64; ++x)
        idx[x] = static_cast<BYTE>(((x + y) / 6) % 5);
      stripes->WriteRow(idx.data(), y);
    }
    stripes->m_nOpacity = 60;
    auto checker = std::make_unique<CTiledImage>();
    checker->Create(32, 24, 24, 0xFFFFFF);
    checker->m_nDpi = ramp->m_nDpi / 2;
    for (int y = 0; y < 24; ++y)
    {
      for (int x = 0; x < 32; ++x)
      {
        const BYTE v = ((x / 4 + y / 4) & 1) ? 30 : 220;
        row[3 * x] = v;
        row[3 * x + 1] = static_cast<BYTE>(255 - v);
        row[3 * x + 2] = v;
      }
      checker->WriteRow(row.data(), y);
    }
    checker->m_nOpacity = 50;
    doc->AddLayer(stripes.release(), FALSE);
    doc->AddLayer(checker.release(), FALSE);
    doc->m_nLayerMode = 1;
    return doc;
  }

  // A view of the design of its own, 200 x 150 client pixels, showing all
  // three layers with layer 0 active.
  COstrelView* StandaloneView(COstrelDoc* doc)
  {
    m_view = std::make_unique<COstrelView>();
    doc->AddView(m_view.get());
    RECT client;
    m_view->GetClientRect(&client);
    m_view->resize(m_view->width() - client.right + 200, m_view->height() - client.bottom + 150);
    m_view->m_visibleLayers = {0, 1, 2};
    m_view->OnInitialUpdate();
    return m_view.get();
  }

  void TearDown() override
  {
    if (m_view && m_view->GetDocument())
      m_view->GetDocument()->RemoveView(m_view.get());
    m_view.reset();
    DesignFixture::TearDown();
  }

  std::unique_ptr<COstrelView> m_view;
};

QImage ClientShot(COstrelView* view)
{
  RECT client;
  view->GetClientRect(&client);
  return view->grab().toImage().copy(0, 0, client.right, client.bottom).convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST_F(DesignViewGoldenTest, ThreeLayersAtOneToOneFourToOneAndOneToFour)
{
  ASSERT_TRUE(Start());
  COstrelDoc* doc = ThreeLayerDesign();
  ASSERT_NE(doc, nullptr);
  COstrelView* view = StandaloneView(doc);
  const bool update = std::getenv("ORVO_UPDATE_GOLDEN") != nullptr;
  for (int zoom : {1, 4, -4})
  {
    view->SetZoom(zoom);
    const QImage shot = ClientShot(view);
    ASSERT_EQ(shot.width(), 200);
    const std::string name = zoom > 0 ? "view_" + std::to_string(zoom) + "_1.png" : "view_1_" + std::to_string(-zoom) + ".png";
    const std::string path = m_strSource + "/tests/shell/golden/" + name;
    if (update)
    {
      ASSERT_TRUE(shot.save(QString::fromStdString(path)));
    }
    const QImage golden = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(golden.isNull()) << path;
    ASSERT_EQ(golden.size(), shot.size()) << name;
    int differing = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        differing += (shot.pixel(x, y) & 0xFFFFFF) != (golden.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0) << name;
  }
}

TEST_F(DesignViewGoldenTest, MainWindowInEachLanguage)
{
  const char* dir = std::getenv("ORVO_SHOT_DIR");
  if (!dir)
    GTEST_SKIP() << "ORVO_SHOT_DIR names the folder for the screenshots";
  const char* names[] = {"en", "zh_CN", "zh_TW"};
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    WritePrivateProfileString("General", "Language", std::to_string(language).c_str(), ProfileFile().c_str());
    ASSERT_TRUE(Start());
    COstrelDoc* doc = ThreeLayerDesign();
    ASSERT_NE(doc, nullptr);
    COstrelView* view = doc->GetFirstDesignView();
    view->m_visibleLayers = {0, 1, 2};
    m_app->m_bShowRuler = TRUE;
    m_app->m_bShowGrid = TRUE;
    m_app->m_grid.nUnit = 0;
    m_app->m_grid.dDistance = 8;
    m_app->m_grid.nColor = RGB(0, 128, 255);
    view->SetZoom(4);
    Frame()->resize(900, 650);
    Frame()->show();
    QApplication::processEvents();
    view->Invalidate(TRUE);
    QApplication::processEvents();
    Frame()->grab().save(QString::fromLatin1(dir) + "/design_view_" + names[language] + ".png");
    m_app->CloseAllDocuments(TRUE);
    Stop();
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}

TEST_F(DesignViewGoldenTest, MainWindowLayout)
{
  ASSERT_TRUE(Start());
  COstrelDoc* doc = ThreeLayerDesign();
  ASSERT_NE(doc, nullptr);
  COstrelView* view = doc->GetFirstDesignView();
  view->m_visibleLayers = {0, 1, 2};
  view->SetZoom(4);
  Frame()->resize(1000, 640);
  Frame()->show();
  Frame()->m_dlgLayers.ShowWindow(SW_SHOWNOACTIVATE);
  QApplication::processEvents();
  view->Invalidate(TRUE);
  QApplication::processEvents();

  // The frame with the floating Layers panel beside it, on white.
  const QImage frame = Frame()->grab().toImage();
  const QImage panel = Frame()->m_dlgLayers.grab().toImage();
  QImage shot(frame.width() + 8 + panel.width(), std::max(frame.height(), panel.height()), QImage::Format_RGB32);
  shot.fill(Qt::white);
  {
    QPainter p(&shot);
    p.drawImage(0, 0, frame);
    p.drawImage(frame.width() + 8, 0, panel);
  }
  const std::string path = m_strSource + "/tests/shell/golden/main_window.png";
  if (std::getenv("ORVO_UPDATE_GOLDEN"))
  {
    ASSERT_TRUE(shot.save(QString::fromStdString(path)));
  }
  const QImage golden = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(golden.isNull()) << path;
  ASSERT_EQ(golden.size(), shot.size());
  EXPECT_LT(DifferingBlockShare(shot, golden), 0.03);
}
