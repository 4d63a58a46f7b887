/*
 * Builds the help window: a fixed table maps topic keywords to pages and anchors in the program's
 * help resources, and a text browser shows them. ShowContents and ShowKeyword both turn their
 * request into a URL and pass it to Present, which loads the page and brings the window forward.
 * The back and forward buttons drive the browser's history and follow its availability signals.
 * The browser pads each page below its end by the height of its view, so any anchor can scroll to
 * the top.
 */
#include "app/THelpViewer.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QTextBrowser>
#include <QTextFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

using namespace Qt::Literals::StringLiterals;

namespace {

// Pairs a keyword, matched without regard to case, with the help URL it opens.
struct Keyword {
  const char16_t* keyword;
  const char16_t* url;
};

// Every keyword a window opens the help at, with the page and anchor that answers it.
constexpr Keyword kKeywords[] = {
    {u"Main Window", u"qrc:/help/main-window.html#main-window"},
    {u"Coin Viewer", u"qrc:/help/main-window.html#coin-viewer"},
    {u"Navigator", u"qrc:/help/main-window.html#navigator"},
    {u"Databases", u"qrc:/help/databases.html#databases"},
    {u"Browse Mode", u"qrc:/help/browse-mode.html#browse-mode"},
    {u"Commands", u"qrc:/help/commands.html#commands"},
    {u"Input Window", u"qrc:/help/windows.html#input-window"},
    {u"Search Window", u"qrc:/help/windows.html#search-window"},
    {u"Import Window", u"qrc:/help/windows.html#import-window"},
    {u"Export Window", u"qrc:/help/windows.html#export-window"},
    {u"Report Window", u"qrc:/help/windows.html#report-window"},
    {u"User Defined Reports", u"qrc:/help/windows.html#user-defined-reports"},
    {u"Backup and Restore", u"qrc:/help/windows.html#backup-and-restore"},
    {u"Statistics Window", u"qrc:/help/windows.html#statistics-window"},
    {u"Viewer Configuration Title", u"qrc:/help/configuration.html#viewer-title"},
    {u"Viewer Configuration Look", u"qrc:/help/configuration.html#viewer-look"},
    {u"Viewer Configuration Show", u"qrc:/help/configuration.html#viewer-show"},
    {u"Viewer Configuration Widths", u"qrc:/help/configuration.html#viewer-widths"},
    {u"Viewer Configuration Order", u"qrc:/help/configuration.html#viewer-order"},
    {u"Viewer Configuration Names", u"qrc:/help/configuration.html#viewer-names"},
};

// A browser that brings any section to the top of its view. A page ends where its text ends,
// so a section near the end would stop short with the one before it on top; the page gets
// room below its end as tall as the view.
class SectionBrowser : public QTextBrowser {
 public:
  explicit SectionBrowser(QWidget* parent) : QTextBrowser(parent) {
    // Each new page is a new document, without the room; a link into the page it shows
    // already keeps it.
    connect(this, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
      LeaveRoomBelow();
      // The anchor is scrolled to only after the room is added, since a section near the end can
      // reach the top only then.
      if (url.hasFragment()) scrollToAnchor(url.fragment());
    });
  }

 protected:
  // A taller or shorter view needs a matching amount of room below the page, so the margin follows
  // every resize.
  void resizeEvent(QResizeEvent* event) override {
    QTextBrowser::resizeEvent(event);
    LeaveRoomBelow();
  }

 private:
  void LeaveRoomBelow() {
    QTextFrame* root = document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    const int room = viewport()->height();
    // Setting the frame format lays the document out again, so a height that is already in place
    // returns early.
    if (format.bottomMargin() == room) return;
    format.setBottomMargin(room);
    root->setFrameFormat(format);
  }
};

QToolButton* NavigationButton(const QString& text, const QString& name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setObjectName(name);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}

}  // namespace

QUrl HelpContentsUrl() { return QUrl(u"qrc:/help/index.html"_s); }

// Scans the table in order and returns the first keyword that matches; "search window" finds the
// same page as "Search Window".
QUrl HelpKeywordUrl(const QString& keyword) {
  for (const Keyword& k : kKeywords) {
    if (keyword.compare(QStringView(k.keyword), Qt::CaseInsensitive) == 0) {
      return QUrl(QString::fromUtf16(k.url));
    }
  }
  return HelpContentsUrl();
}

// Qt::Window makes this a separate top-level window even though it has a parent.
THelpViewer::THelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(u"THelpViewer"_s);
  setWindowTitle(u"Quillbury Coins 97 Help"_s);

  // The ampersand gives each button an Alt mnemonic; the arrows are part of the caption text.
  back_ = NavigationButton(u"\u2190 &Back"_s, u"HelpBack"_s, this);
  forward_ = NavigationButton(u"&Forward \u2192"_s, u"HelpForward"_s, this);
  QToolButton* contents = NavigationButton(u"&Contents"_s, u"HelpContents"_s, this);
  auto* bar = new QHBoxLayout;
  bar->addWidget(contents);
  bar->addWidget(back_);
  bar->addWidget(forward_);
  bar->addStretch(1);

  HelpBrowser = new SectionBrowser(this);
  HelpBrowser->setObjectName(u"HelpBrowser"_s);
  HelpBrowser->setOpenExternalLinks(true);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(HelpBrowser, 1);

  // Both start disabled because there is no history yet; the browser's availability signals enable
  // them later.
  back_->setEnabled(false);
  forward_->setEnabled(false);
  connect(back_, &QToolButton::clicked, HelpBrowser, &QTextBrowser::backward);
  connect(forward_, &QToolButton::clicked, HelpBrowser, &QTextBrowser::forward);
  connect(contents, &QToolButton::clicked, this, &THelpViewer::ShowContents);
  connect(HelpBrowser, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
  connect(HelpBrowser, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);

  resize(640, 560);
}

void THelpViewer::ShowContents() { Present(HelpContentsUrl()); }

void THelpViewer::ShowKeyword(const QString& keyword) { Present(HelpKeywordUrl(keyword)); }

// Shows, raises and activates the window after loading, so a hidden or buried help window comes to
// the front at the new page.
void THelpViewer::Present(const QUrl& url) {
  HelpBrowser->setSource(url);
  show();
  raise();
  activateWindow();
}

}  // namespace app
