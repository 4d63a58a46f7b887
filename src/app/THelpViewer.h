// The help window: the program's help pages (built into the program) in a browser with back,
// forward and contents. Other windows open it at a keyword naming their topic.
#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace app {

// The page of the help contents.
QUrl HelpContentsUrl();
// The page and anchor of a help keyword ("Input Window", "Search Window", ...); the contents
// for a keyword the help does not know.
QUrl HelpKeywordUrl(const QString& keyword);

class THelpViewer : public QWidget {
  Q_OBJECT

 public:
  explicit THelpViewer(QWidget* parent = nullptr);

  void ShowContents();
  void ShowKeyword(const QString& keyword);

  QTextBrowser* HelpBrowser;

 private:
  void Present(const QUrl& url);

  QToolButton* back_;
  QToolButton* forward_;
};

}  // namespace app
