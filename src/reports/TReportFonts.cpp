/*
 * Builds a modal window with four rows for the title, column header, body and footnote fonts. Each
 * row has a read-only text and a New Font button, and each button is wired to ChooseFont with a
 * pointer straight into the definition. A confirmed choice therefore changes the definition in
 * place, and ShowFonts then rewrites all four texts. GridFontOf and ReportFontOf convert between
 * the report's font record and the record the font dialog takes. The texts stay empty until
 * Prepare is called.
 */
#include "reports/TReportFonts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "reports/ReportDesigner.h"
#include "ui/WindowScaling.h"

namespace reports {

using namespace Qt::Literals::StringLiterals;

// Copies each attribute one for one; the colour keeps its bits and only changes integer type.
store::GridFont GridFontOf(const ReportFontSpec& font) {
  store::GridFont grid;
  grid.name = font.Name;
  grid.size = font.Size;
  grid.color = static_cast<int>(font.Color);
  grid.bold = font.Bold;
  grid.italic = font.Italic;
  grid.underline = font.Underline;
  grid.strikeout = font.StrikeOut;
  return grid;
}

ReportFontSpec ReportFontOf(const store::GridFont& font) {
  ReportFontSpec report_font;
  // The name is cut to kFontNameMax characters. The size is narrowed to int16_t, which holds the
  // point range the dialog is opened with.
  report_font.Name = font.name.left(kFontNameMax);
  report_font.Size = static_cast<int16_t>(font.size);
  report_font.Color = static_cast<uint32_t>(font.color);
  report_font.Bold = font.bold;
  report_font.Italic = font.italic;
  report_font.Underline = font.underline;
  report_font.StrikeOut = font.strikeout;
  return report_font;
}

TReportFonts::TReportFonts(store::Dialogs& dialogs, ReportDefinition& definition, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), definition_(definition) {
  setObjectName(u"TReportFonts"_s);
  setWindowTitle(u"Report Fonts"_s);
  setModal(true);
  resize(420, 290);
  // One entry per font ties together the widgets' object names, the caption, the member that keeps
  // each created widget and the font of definition_ its button changes.
  struct Row {
    const char* label_name;
    QString caption;
    const char* edit_name;
    const char* button_name;
    QLineEdit** edit;
    QPushButton** button;
    ReportFontSpec* font;
  };
  const Row rows[] = {
      {"TitleFontLabel", u"&Titles Font"_s, "TitleFont", "TitleFontButton", &TitleFont,
       &TitleFontButton, &definition_.TitleFont},
      {"ColumnFontLabel", u"&Column Header Font"_s, "ColumnFont", "ColumnFontButton", &ColumnFont,
       &ColumnFontButton, &definition_.ColumnFont},
      {"BodyFontLabel", u"Report &Body Font"_s, "BodyFont", "BodyFontButton", &BodyFont,
       &BodyFontButton, &definition_.BodyFont},
      {"FootnoteFontLabel", u"&Footnote Font"_s, "FootnoteFont", "FootnoteFontButton",
       &FootnoteFont, &FootnoteFontButton, &definition_.FootnoteFont},
  };
  // Rows stack 58 pixels apart from y = 10: label at y, text at y + 22, button at y + 20. After
  // the four rows y is 242, so Ok sits at 248.
  int y = 10;
  for (const Row& row : rows) {
    auto* label = new QLabel(row.caption, this);
    label->setObjectName(QString::fromLatin1(row.label_name));
    label->setGeometry(10, y, 300, 20);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(row.edit_name));
    edit->setGeometry(10, y + 22, 280, 24);
    // Only its button changes the font: Tab passes the text by.
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    auto* button = new QPushButton(u"New Font"_s, this);
    button->setObjectName(QString::fromLatin1(row.button_name));
    button->setGeometry(300, y + 20, 110, 28);
    // The label's key takes the user to the button that changes its font.
    label->setBuddy(button);
    // Copied out of the row so the lambda captures the pointer itself; `rows` is a local array
    // that is gone once the constructor returns, while the pointer into definition_ stays valid.
    ReportFontSpec* font = row.font;
    connect(button, &QPushButton::clicked, this, [this, font] { ChooseFont(*font); });
    *row.edit = edit;
    *row.button = button;
    y += 58;
  }
  OkButton = new QPushButton(u"&Ok"_s, this);
  OkButton->setObjectName(u"OkButton"_s);
  OkButton->setGeometry(155, y + 6, 110, 30);
  OkButton->setDefault(true);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  ui::RecordDesign(*this, dialogs_);
}

void TReportFonts::Prepare() {
  ShowFonts();
  TitleFontButton->setFocus();
}

void TReportFonts::ShowFonts() {
  TitleFont->setText(FontText(definition_.TitleFont));
  ColumnFont->setText(FontText(definition_.ColumnFont));
  BodyFont->setText(FontText(definition_.BodyFont));
  FootnoteFont->setText(FontText(definition_.FootnoteFont));
}

void TReportFonts::ChooseFont(ReportFontSpec& font) {
  // The current font seeds the dialog, limited to the report's smallest and largest sizes.
  const std::optional<store::GridFont> chosen =
      dialogs_.ChooseReportFont(GridFontOf(font), kReportFontMinSize, kReportFontMaxSize);
  // A dismissed dialog returns nothing and leaves the font untouched.
  if (!chosen) return;
  font = ReportFontOf(*chosen);
  // All four texts are refreshed, not only the one that changed.
  ShowFonts();
}

}  // namespace reports
