/*
 * Drives one report run from a modal status window. RunSetupFor gathers from the workspace what
 * the generator needs. The first showing of the dialog schedules RunReport, which points the
 * output's status callback at the label, attaches a ReportGenerator to the output and runs it,
 * turning write and database errors into messages. Cancel during the run only asks the output to
 * stop; afterwards the same button reads OK and closes the dialog. The destructor clears the
 * output's status callback and its five print callbacks.
 */
#include "reports/TReportForm.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "dbase/DatabaseError.h"
#include "store/CollectionTable.h"
#include "ui/WindowLook.h"
#include "ui/WindowScaling.h"

namespace reports {

using namespace Qt::Literals::StringLiterals;

ReportRunSetup RunSetupFor(const store::Workspace& workspace, OutputMode mode,
                           const QString& text_file_name) {
  ReportRunSetup setup;
  setup.mode = mode;
  setup.text_file_name = text_file_name;
  const store::Settings& settings = workspace.settings();
  for (int n = 1; n <= store::kFieldCount; ++n) {
    // Titles sit at indices 1..kFieldCount, matching 1-based field numbers.
    setup.field_titles[n] = settings.database.FieldTitle(n);
  }
  setup.numbers = store::NumberDisplay(settings.misc.numeric_format, settings.misc.currency_format,
                                       workspace.intl());
  setup.sort_levels = workspace.sort_levels();
  // The date is formatted once here, so every page of a run shows the same day.
  setup.today = store::CurrentDateDisplay().Format(QDate::currentDate());
  return setup;
}

TReportForm::TReportForm(store::Workspace& workspace, store::Dialogs& dialogs,
                         const ReportDefinition& definition, OutputMode mode, TBaseReport& output,
                         QString text_file_name, QWidget* parent)
    : QDialog(parent),
      workspace_(workspace),
      dialogs_(dialogs),
      definition_(definition),
      mode_(mode),
      output_(output),
      text_file_name_(std::move(text_file_name)) {
  setObjectName(u"TReportForm"_s);
  setWindowTitle(u"Report Status Screen"_s);
  setModal(true);
  resize(300, 150);
  StatusLabel = new QLabel(this);
  StatusLabel->setObjectName(u"StatusLabel"_s);
  StatusLabel->setAlignment(Qt::AlignCenter);
  StatusLabel->setGeometry(10, 10, 280, 80);
  BitBtn1 = new QPushButton(u"Cancel"_s, this);
  BitBtn1->setObjectName(u"BitBtn1"_s);
  BitBtn1->setGeometry(100, 106, 100, 30);
  connect(BitBtn1, &QPushButton::clicked, this, &TReportForm::BitBtn1Click);
  ui::RecordDesign(*this, dialogs_);
}

TReportForm::~TReportForm() {
  output_.StatusLabel = nullptr;
  output_.OnBeforePrint = nullptr;
  output_.OnPrintHeader = nullptr;
  output_.OnPrintPage = nullptr;
  output_.OnPrintFooter = nullptr;
  output_.OnAfterPrint = nullptr;
}

void TReportForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // showEvent comes again whenever the dialog is shown anew; started_ keeps the run from being
  // scheduled twice.
  if (started_) return;
  started_ = true;
  // The run starts once the dialog is on the screen, so its Cancel button can be pressed.
  QTimer::singleShot(0, this, &TReportForm::RunReport);
}

void TReportForm::RunReport() {
  dbase::Table* table = workspace_.MyTable();
  bool ok = false;
  // A Cancel pressed before the run began ends it before it begins.
  if (table != nullptr && !cancel_requested_) {
    output_.StatusLabel = [this](const QString& text) {
      QString shown = text;
      // Carriage returns in the status text become line breaks in the label.
      StatusLabel->setText(shown.replace(u'\r', u'\n'));
    };
    // The generator is local to this block: it is attached to output_ and must outlive
    // output_.Run().
    ReportGenerator generator(definition_, *table, RunSetupFor(workspace_, mode_, text_file_name_));
    generator.Attach(output_);
    try {
      // Only these two error kinds are caught; after either, ok stays false and the run counts as
      // cancelled.
      ok = output_.Run();
    } catch (const ReportWriteError& error) {
      dialogs_.ShowMessage(u"Error"_s, error.message(), store::MessageIcon::kError);
    } catch (const dbase::DatabaseError& error) {
      dialogs_.ShowMessage(u"Error"_s, store::ErrorText(error), store::MessageIcon::kError);
    }
    output_.StatusLabel = nullptr;
    // A run that reports success but stopped because a line could not fit on a page is turned into
    // a failure.
    if (ok && generator.stopped_without_room()) {
      dialogs_.ShowMessage(u"Error"_s,
                           u"The report's lines do not fit on a page of the chosen paper."_s,
                           store::MessageIcon::kError);
      ok = false;
    }
  }
  // Without a table the run never begins, ok stays false, and the run counts as cancelled like a
  // failure, a Cancel or a stop inside the output.
  cancelled_ = !ok || cancel_requested_ || output_.Cancelled();
  finished_ = true;
  BitBtn1->setText(u"OK"_s);
  StatusLabel->setText(cancelled_ ? u"\nReport Canceled!"_s : u"\nReport Completed!"_s);
}

void TReportForm::reject() {
  // Escape or closing the window during the run does not close the dialog; it stays until
  // finished_ is set.
  if (finished_) {
    QDialog::reject();
  } else {
    cancel_requested_ = true;
    output_.Cancel();
  }
}

void TReportForm::BitBtn1Click() {
  // Once finished the button accepts, where closing the window rejects; both only ask the output
  // to stop while running.
  if (finished_) {
    accept();
  } else {
    cancel_requested_ = true;
    output_.Cancel();
  }
}

}  // namespace reports
