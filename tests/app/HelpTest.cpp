/*
 * Checks the help system through its public entry points. Each window keyword must resolve to a
 * page that carries the named anchor, and each viewer configuration tab must open the viewer on
 * its own heading. Every href among the bundled help pages must lead to an existing page and
 * anchor, and the viewer must open on the contents page. PageText and HasAnchor read pages
 * straight from the Qt resource system, so the link and anchor checks need no window. The viewer
 * tests instead show a THelpViewer and read its browser after the window is exposed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include "app/THelpViewer.h"
#include "edit/TViewConfig.h"
#include "support/ScriptedDialogs.h"

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;

// Reads a page by the URL's path alone, so the scheme and any fragment are dropped:
// "qrc:/help/windows.html#x" reads ":/help/windows.html". A page that cannot be opened gives an
// empty string, which the link test counts as a broken link.
QString PageText(const QUrl& url) {
  QFile file(u":"_s + url.path());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// A plain text search for name="anchor" with double quotes; an anchor written with single quotes,
// or only as an id attribute, is not found.
bool HasAnchor(const QString& page, const QString& anchor) {
  return page.contains(u"name=\""_s + anchor + u'"');
}

TEST(HelpTest, EveryWindowKeywordOpensItsOwnSection) {
  const char16_t* keywords[] = {u"Input Window",
                                u"Search Window",
                                u"Import Window",
                                u"Export Window",
                                u"Report Window",
                                u"User Defined Reports",
                                u"Backup and Restore",
                                u"Statistics Window",
                                u"Main Window",
                                u"Coin Viewer",
                                u"Navigator",
                                u"Databases",
                                u"Browse Mode",
                                u"Commands",
                                u"Viewer Configuration Title",
                                u"Viewer Configuration Look",
                                u"Viewer Configuration Show",
                                u"Viewer Configuration Widths",
                                u"Viewer Configuration Order",
                                u"Viewer Configuration Names"};
  for (const char16_t* keyword : keywords) {
    const QString name = QString::fromUtf16(keyword);
    const QUrl url = HelpKeywordUrl(name);
    // An unknown keyword falls back to the contents URL, as the check after the loop shows, so
    // getting the contents URL here means the lookup failed.
    EXPECT_NE(url, HelpContentsUrl()) << name.toStdString();
    // The URL's fragment names the section; a page PageText could not read also fails here,
    // because an empty text holds no anchor.
    EXPECT_TRUE(HasAnchor(PageText(url), url.fragment())) << url.toString().toStdString();
  }
  EXPECT_EQ(HelpKeywordUrl(u"No Such Window"_s), HelpContentsUrl());
}

// The text of the paragraph or heading at the top of the browser's view.
QString TopOfView(const QTextBrowser& browser) {
  // The point (4, 4) lies just inside the viewport's top left, so the block under it is the first
  // one visible after the browser has scrolled to the section.
  return browser.cursorForPosition(QPoint(4, 4)).block().text();
}

TEST(HelpTest, EachViewerConfigurationTabOpensTheHelpAtItsOwnSection) {
  using edit::TViewConfig;
  const struct {
    TViewConfig::Tab tab;
    QString heading;
  } cases[] = {
      {TViewConfig::kTitleTab, u"Title"_s},         {TViewConfig::kLookTab, u"Look and Feel"_s},
      {TViewConfig::kShowTab, u"Fields to Show"_s}, {TViewConfig::kWidthsTab, u"Field Widths"_s},
      {TViewConfig::kOrderTab, u"Field Order"_s},   {TViewConfig::kNamesTab, u"Field Names"_s},
  };
  // Help asked for the first time opens a new window; asked again, the open one moves on.
  THelpViewer open_viewer;
  // Each tab is checked twice: in a fresh viewer, and in one viewer reused for every case. The
  // reused viewer must move to the new section rather than keep its earlier scroll position.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading.toStdString());
    const QString keyword = TViewConfig::HelpKeyword(c.tab);
    THelpViewer viewer;
    viewer.ShowKeyword(keyword);
    // The top of the view is only read once the window is exposed and has its size, because the
    // position the browser scrolled to depends on it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    EXPECT_EQ(TopOfView(*viewer.HelpBrowser), c.heading);

    open_viewer.ShowKeyword(keyword);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&open_viewer));
    EXPECT_EQ(TopOfView(*open_viewer.HelpBrowser), c.heading);
  }
}

TEST(HelpTest, EveryLinkBetweenPagesLeadsSomewhere) {
  const QRegularExpression link(u"href=\"([^\"]+)\""_s);
  const QStringList pages = QDir(u":/help"_s).entryList({u"*.html"_s});
  ASSERT_FALSE(pages.isEmpty());
  for (const QString& page : pages) {
    const QString text = PageText(QUrl(u"qrc:/help/"_s + page));
    // Every double-quoted href is taken, whatever it points at; a target with no resource page
    // behind it fails the emptiness check below.
    for (auto it = link.globalMatch(text); it.hasNext();) {
      const QString target = it.next().captured(1);
      // Resolving against the page's own URL turns a relative link such as "coins.html#x" or
      // "#top" into a full qrc URL, so a link to a section of the same page reads that page again.
      const QUrl url = QUrl(u"qrc:/help/"_s + page).resolved(QUrl(target));
      const QString target_text = PageText(url);
      EXPECT_FALSE(target_text.isEmpty()) << page.toStdString() << " -> " << target.toStdString();
      if (url.hasFragment()) {
        EXPECT_TRUE(HasAnchor(target_text, url.fragment()))
            << page.toStdString() << " -> " << target.toStdString();
      }
    }
  }
}

TEST(HelpTest, TheViewerOpensAtTheContentsAndFollowsKeywords) {
  THelpViewer viewer;
  viewer.ShowContents();
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_EQ(viewer.HelpBrowser->source(), HelpContentsUrl());
  EXPECT_EQ(viewer.HelpBrowser->documentTitle(), u"Quillbury Coins 97 Help"_s);

  viewer.ShowKeyword(u"Search Window"_s);
  EXPECT_EQ(viewer.HelpBrowser->source().fileName(), u"windows.html"_s);
  EXPECT_EQ(viewer.HelpBrowser->documentTitle(), u"The other windows"_s);
}

}  // namespace
}  // namespace app
