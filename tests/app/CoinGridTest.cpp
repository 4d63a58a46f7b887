/*
 * Drives a CoinGrid over a fresh MASTER.DBF in a temporary folder, typing into cells and clicking
 * as a user would, and checks what reaches the file. The fixture creates the database, opens it
 * shared and sets date format 1 without leading zeros. AddCoin and Rewrite change records through
 * that table, while OnDisk opens the file a second time so that each check reads what was posted
 * rather than what the grid holds. ShowGrid must run before the cell helpers, which look up
 * columns by field number and send keys to the active grid. Refusals arrive through the Failed
 * signal, which the tests collect with QSignalSpy.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/CoinGrid.h"
#include "dbase/Table.h"
#include "store/CollectionTable.h"
#include "store/DisplayFormats.h"
#include "store/Settings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace app {
namespace {

using namespace Qt::Literals::StringLiterals;

// These are field numbers as ViewerColumn::field holds them. DefaultViewerColumns puts field k at
// index k - 1, which the refusal test relies on to retitle columns.
constexpr int kMarketValue = 7;
constexpr int kDescription = 10;
constexpr int kPurchDate = 11;
constexpr int kQuantity = 13;
constexpr int kApprox = 15;
constexpr int kWanted = 16;

// Format 1 is used for both numbers and money, shown U.S. style whatever the separators hold: 1500
// as money reads 1,500.00.
const store::NumberDisplay kUsFormats{1, 1, store::IntlValues{}};

class CoinGridTest : public ::testing::Test {
 protected:
  // The date display is global, so it is saved here and the destructor puts it back. Every test
  // starts from format 1 without leading zeros, which the refusal messages name as mm/dd/yy.
  CoinGridTest() : saved_dates_(store::CurrentDateDisplay()) {
    testing_support::ScriptedDialogs quiet;
    EXPECT_TRUE(store::MakeNewDB(quiet, Master()));
    // Shared access lets OnDisk and the locking test open the same file a second time.
    table_ = dbase::Table::Open(dir_.File("MASTER.DBF"), dbase::OpenAccess::kShared);
    store::CurrentDateDisplay().Set(1, false);
  }
  // The grid is released before the saved date display is restored.
  ~CoinGridTest() override {
    grid_.reset();
    store::CurrentDateDisplay() = saved_dates_;
  }

  QString Master() const { return QString::fromStdString(dir_.File("MASTER.DBF")); }

  // Insert, fill and Post append a record. The first one added is bookmark 1, which OnDisk(1) and
  // Rewrite(1, ...) address.
  void AddCoin(const std::function<void(dbase::Table&)>& fill) {
    table_->Insert();
    fill(*table_);
    table_->Post();
  }
  // Changes record `recno` behind the grid's back, and lets the grid show it.
  void Rewrite(uint32_t recno, const std::function<void(dbase::Table&)>& fill) {
    // An ASSERT here returns only from Rewrite, so the caller goes on with the record unchanged.
    ASSERT_TRUE(table_->GotoBookmark(recno));
    table_->Edit();
    fill(*table_);
    table_->Post();
    // Refresh makes an open grid reread the record; without it the cells would keep showing the
    // old value.
    if (grid_) grid_->Refresh();
  }
  // Record `recno` as another open of the file reads it.
  std::unique_ptr<dbase::Table> OnDisk(uint32_t recno) const {
    // A fresh open reads the posted record from the file, so a check cannot be satisfied by a
    // value that exists only in the grid or in the fixture's table.
    auto table = dbase::Table::Open(dir_.File("MASTER.DBF"), dbase::OpenAccess::kShared);
    EXPECT_TRUE(table->GotoBookmark(recno));
    return table;
  }
  // Comparing the whole file before and after a refused edit proves that nothing at all was
  // written.
  QByteArray FileBytes() const {
    QFile file(Master());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }

  // The grid over the table, every field a column in field order, shown and active.
  CoinGrid& ShowGrid(bool field_editing, const store::NumberDisplay& numbers = kUsFormats) {
    grid_ = std::make_unique<CoinGrid>();
    grid_->collection()->SetNumberDisplay(numbers);
    grid_->ApplyOptions(store::DatabaseSettings(), field_editing);
    grid_->SetColumns(DefaultViewerColumns());
    grid_->Attach(table_.get());
    grid_->resize(1200, 300);
    grid_->show();
    grid_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(grid_.get()));
    return *grid_;
  }
  // Columns are searched by field so the helper keeps working after SetColumns reorders or
  // retitles them. A field with no column fails the test and yields an invalid index.
  QModelIndex Cell(int row, int field) const {
    const auto& columns = grid_->collection()->columns();
    for (size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].field == field) return grid_->model()->index(row, static_cast<int>(c));
    }
    ADD_FAILURE() << "no column for field " << field;
    return {};
  }
  // Opens a cell's editor with F2, as the user does.
  QLineEdit* OpenEditor(int row, int field) {
    const QModelIndex cell = Cell(row, field);
    grid_->setCurrentIndex(cell);
    grid_->scrollTo(cell);
    // F2 opens the editor on the current cell; the editor then holds focus, which is how it is
    // found.
    QTest::keyClick(grid_.get(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    EXPECT_NE(editor, nullptr);
    return editor;
  }
  // Types `text` over what the cell's editor holds, leaving it open.
  QLineEdit* TypeInto(int row, int field, const QString& text) {
    QLineEdit* editor = OpenEditor(row, field);
    if (editor == nullptr) return nullptr;
    // Select all followed by Delete empties the editor first, so the typed text replaces the value
    // instead of being added to it.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
    return editor;
  }
  void Type(int row, int field, const QString& text) {
    // Return commits the edit. processEvents then runs anything posted, so the file and the spy
    // are read only after the edit has settled.
    if (QLineEdit* editor = TypeInto(row, field, text)) QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  // Opens the editor and presses Enter without changing anything; what the editor showed.
  QString EnterUnchanged(int row, int field) {
    // Pressing Return on the unchanged text proves that the editor's own text parses back to the
    // stored value.
    QLineEdit* editor = OpenEditor(row, field);
    if (editor == nullptr) return {};
    const QString shown = editor->text();
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    return shown;
  }
  // The check indicator's rectangle comes from the style with the view's own options, so a click
  // lands on the box under any style.
  QRect CheckBoxAt(const QModelIndex& cell) const {
    QStyleOptionViewItem option;
    option.initFrom(grid_->viewport());
    option.rect = grid_->visualRect(cell);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    return grid_->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option,
                                          grid_.get());
  }

  testing_support::TempDir dir_;
  store::DateDisplay saved_dates_;
  std::unique_ptr<dbase::Table> table_;
  std::unique_ptr<CoinGrid> grid_;
};

// Dates are stored and compared as Julian day numbers, the form GetDate returns and
// QDate::toJulianDay gives.
int32_t Jdn(int year, int month, int day) {
  return static_cast<int32_t>(QDate(year, month, day).toJulianDay());
}

TEST_F(CoinGridTest, TheDateEditorShowsAndReadsEachDateFormat) {
  const QDate first(2026, 7, 4);
  // Day and month differ, so an order taken the wrong way round shows.
  const QDate second(1997, 3, 5);
  AddCoin([&](dbase::Table& t) { t.SetDate(t.FieldIndex("PurchDate"), Jdn(2026, 7, 4)); });
  ShowGrid(true);
  QSignalSpy failed(grid_.get(), &CoinGrid::Failed);
  store::DateDisplay& dates = store::CurrentDateDisplay();
  // For every format, with and without leading zeros, the cell text, the editor's text, an
  // unchanged Enter, a new date typed as shown and the padded form must all round-trip.
  for (int format = 1; format <= store::kDateFormatCount; ++format) {
    for (const bool zeros : {false, true}) {
      SCOPED_TRACE(testing::Message() << "date format " << format << (zeros ? " with" : " without")
                                      << " leading zeros");
      dates.Set(format, zeros);
      grid_->Refresh();
      EXPECT_EQ(Cell(0, kPurchDate).data().toString(), dates.Format(first));
      EXPECT_EQ(EnterUnchanged(0, kPurchDate), dates.Format(first));
      EXPECT_EQ(OnDisk(1)->GetDate("PurchDate"), first.toJulianDay());
      Type(0, kPurchDate, dates.Format(second));
      EXPECT_EQ(OnDisk(1)->GetDate("PurchDate"), second.toJulianDay());
      // As the edit window shows it: both parts of two digits and the year in full.
      Type(0, kPurchDate, dates.FormatPadded(first));
      EXPECT_EQ(OnDisk(1)->GetDate("PurchDate"), first.toJulianDay());
    }
  }
  // The message is streamed only when the check fails, and then the spy holds at least one entry
  // to read.
  EXPECT_EQ(failed.count(), 0) << failed.value(0).value(0).toString().toStdString();
}

TEST_F(CoinGridTest, TypedDatesReadInTheChosenFormat) {
  struct Case {
    const char* name;
    int format;
    bool leading_zeros;
    QString typed;
    int32_t stored;
  };
  const int32_t july_5 = Jdn(1997, 7, 5);
  // A case name describes the typed text, while leading_zeros is the setting. For example, 7/5/97
  // is typed with leading zeros on and 07/05/97 with them off, and the test expects both to read
  // as July 5, 1997.
  const std::vector<Case> cases{
      {"no leading zeros, two-digit year", 1, true, u"7/5/97"_s, july_5},
      {"leading zeros, four-digit year", 1, false, u"07/05/1997"_s, july_5},
      {"leading zeros, two-digit year", 1, false, u"07/05/97"_s, july_5},
      {"blanks around it", 1, false, u" 7/5/1997 "_s, july_5},
      {"day first with slashes", 4, false, u"5/7/97"_s, july_5},
      {"day first with dots, year in two digits where four are shown", 12, true, u"5.7.97"_s,
       july_5},
      {"month first with dashes", 8, false, u"7-5-1997"_s, july_5},
      {"an empty text is no date", 1, false, QString(), 0},
      {"only the separators is no date either", 7, false, u"  /  /    "_s, 0},
  };
  AddCoin([](dbase::Table& t) { t.SetDate(t.FieldIndex("PurchDate"), Jdn(2026, 7, 4)); });
  ShowGrid(true);
  QSignalSpy failed(grid_.get(), &CoinGrid::Failed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::CurrentDateDisplay().Set(c.format, c.leading_zeros);
    // Each case first resets the date to 2026-07-04, so an empty entry must store 0, a blank date,
    // rather than leave an earlier case's value.
    Rewrite(1, [](dbase::Table& t) { t.SetDate(t.FieldIndex("PurchDate"), Jdn(2026, 7, 4)); });
    Type(0, kPurchDate, c.typed);
    EXPECT_EQ(OnDisk(1)->GetDate("PurchDate"), c.stored);
  }
  EXPECT_EQ(failed.count(), 0) << failed.value(0).value(0).toString().toStdString();
}

TEST_F(CoinGridTest, NumberAndMoneyEditorsReadWhatTheyShow) {
  struct Case {
    const char* name;
    int numeric_format;
    int currency_format;
    store::IntlValues intl;
    QString money_shown;  // 1500
    QString money_typed;  // 2345.6
    QString count_shown;  // 1234
    QString count_typed;  // 2500
  };
  // In IntlValues the first character is the decimal point and the second the thousands separator.
  // Under format 2, {',', '.'} turns 1500 into 1.500,00, while format 1 still shows 1,500.00.
  const store::IntlValues comma_dot{u',', u'.'};
  // numeric_format is the first NumberDisplay argument and currency_format the second, so "money
  // U.S., numbers by the system" shows 1,500.00 beside 1.234.
  const std::vector<Case> cases{
      {"U.S.", 1, 1, comma_dot, u"1,500.00"_s, u"2,345.60"_s, u"1,234"_s, u"2,500"_s},
      {"system, comma decimal and dot thousands", 2, 2, comma_dot, u"1.500,00"_s, u"2.345,60"_s,
       u"1.234"_s, u"2.500"_s},
      {"system, comma decimal and blank thousands", 2, 2, store::IntlValues{u',', u' '},
       u"1 500,00"_s, u"2 345,60"_s, u"1 234"_s, u"2 500"_s},
      {"system, apostrophe thousands", 2, 2, store::IntlValues{u'.', u'\''}, u"1'500.00"_s,
       u"2'345.60"_s, u"1'234"_s, u"2'500"_s},
      {"money U.S., numbers by the system", 2, 1, comma_dot, u"1,500.00"_s, u"2,345.60"_s,
       u"1.234"_s, u"2.500"_s},
      {"money by the system, numbers U.S.", 1, 2, comma_dot, u"1.500,00"_s, u"2.345,60"_s,
       u"1,234"_s, u"2,500"_s},
  };
  AddCoin([](dbase::Table&) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rewrite(1, [](dbase::Table& t) {
      t.SetNumber(t.FieldIndex("MarketValu"), 1500);
      t.SetInteger(t.FieldIndex("Quantity"), 1234);
    });
    // Each case builds a new grid because the number display is set only in ShowGrid, and the spy
    // is made per grid for the same reason.
    ShowGrid(true, store::NumberDisplay(c.numeric_format, c.currency_format, c.intl));
    QSignalSpy failed(grid_.get(), &CoinGrid::Failed);
    EXPECT_EQ(Cell(0, kMarketValue).data().toString(), c.money_shown);
    EXPECT_EQ(Cell(0, kQuantity).data().toString(), c.count_shown);
    EXPECT_EQ(EnterUnchanged(0, kMarketValue), c.money_shown);
    EXPECT_EQ(EnterUnchanged(0, kQuantity), c.count_shown);
    EXPECT_DOUBLE_EQ(OnDisk(1)->GetNumber("MarketValu"), 1500);
    // Quantity is written with SetInteger but read back with GetNumber; 1234 still compares
    // exactly.
    EXPECT_DOUBLE_EQ(OnDisk(1)->GetNumber("Quantity"), 1234);
    Type(0, kMarketValue, c.money_typed);
    Type(0, kQuantity, c.count_typed);
    EXPECT_DOUBLE_EQ(OnDisk(1)->GetNumber("MarketValu"), 2345.6);
    EXPECT_DOUBLE_EQ(OnDisk(1)->GetNumber("Quantity"), 2500);
    // Its own display text, typed back over a changed value.
    Type(0, kMarketValue, c.money_shown);
    EXPECT_DOUBLE_EQ(OnDisk(1)->GetNumber("MarketValu"), 1500);
    // A cleared cell is a blank number, as an empty one shows.
    Type(0, kMarketValue, QString());
    EXPECT_TRUE(OnDisk(1)->IsBlank(OnDisk(1)->FieldIndex("MarketValu")));
    EXPECT_EQ(failed.count(), 0) << failed.value(0).value(0).toString().toStdString();
  }
}

// Each case is refused by setData, reported through Failed, and must leave the file byte for byte
// as it was.
TEST_F(CoinGridTest, RefusalsNameTheFieldTitleAndWhatIsWrong) {
  struct Case {
    int field;
    QString typed;
    QString message;
  };
  const std::vector<Case> cases{
      {kPurchDate, u"13/45/97"_s,
       u"Invalid Bought On specified: \"13/45/97\" is not a date of the form mm/dd/yy.  Please "
       u"correct."_s},
      {kPurchDate, u"1997-07-05"_s,
       u"Invalid Bought On specified: \"1997-07-05\" is not a date of the form mm/dd/yy.  "
       u"Please correct."_s},
      {kMarketValue, u"abc"_s,
       u"Invalid Worth Now specified: \"abc\" is not an amount.  Please correct."_s},
      {kMarketValue, u"1,000,000,000,000,000,000,000"_s,
       u"Invalid Worth Now specified: \"1,000,000,000,000,000,000,000\" is too large for the "
       u"field.  Please correct."_s},
      {kQuantity, u"2.5"_s,
       u"Invalid How Many specified: \"2.5\" is not a whole number.  Please correct."_s},
      {kQuantity, u"123,456,789,012"_s,
       u"Invalid How Many specified: \"123,456,789,012\" is too large for the field.  Please "
       u"correct."_s},
      {kDescription, u"Coin \u4E2D"_s,
       u"The character \"\u4E2D\" cannot be stored in the field About It."_s},
  };
  AddCoin([](dbase::Table& t) {
    t.SetNumber(t.FieldIndex("MarketValu"), 1500);
    t.SetText("Descriptio", "Peso");
  });
  ShowGrid(true);
  // Columns k - 1 are retitled so that the messages must come from the column titles and not from
  // the stored field names.
  std::vector<ViewerColumn> columns = DefaultViewerColumns();
  columns[kMarketValue - 1].title = u"Worth Now"_s;
  columns[kPurchDate - 1].title = u"Bought On"_s;
  columns[kQuantity - 1].title = u"How Many"_s;
  columns[kDescription - 1].title = u"About It"_s;
  grid_->SetColumns(columns);
  const QByteArray before = FileBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    QSignalSpy failed(grid_.get(), &CoinGrid::Failed);
    EXPECT_FALSE(grid_->model()->setData(Cell(0, c.field), c.typed));
    // The signal may arrive after setData returns, so the spy waits up to a second for it.
    ASSERT_TRUE(failed.wait(1000));
    EXPECT_EQ(failed.value(0).value(0).toString(), c.message);
    EXPECT_EQ(FileBytes(), before);
  }

  // A record another open is changing: the engine's reason, without the file it names.
  auto other = dbase::Table::Open(dir_.File("MASTER.DBF"), dbase::OpenAccess::kShared);
  // Edit on the second open holds record 1, so the grid's post cannot go through.
  ASSERT_TRUE(other->GotoBookmark(1));
  other->Edit();
  QSignalSpy failed(grid_.get(), &CoinGrid::Failed);
  Type(0, kMarketValue, u"20.00"_s);
  // The signal may already have arrived during Type's processEvents; otherwise the test waits for
  // it.
  ASSERT_TRUE(failed.count() == 1 || failed.wait(1000));
  const QString message = failed.value(0).value(0).toString();
  EXPECT_TRUE(message.startsWith(u"The change to Worth Now was not stored: "_s))
      << message.toStdString();
  // The message must not carry the folder path or the stored field name MarketValu.
  EXPECT_FALSE(message.contains(QString::fromStdString(dir_.path()))) << message.toStdString();
  EXPECT_FALSE(message.contains(u"MarketValu"_s)) << message.toStdString();
  // Cancel ends the other open's edit, and the file must still equal the snapshot.
  other->Cancel();
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(CoinGridTest, CommitPendingEditStoresWhatTheOpenEditorHolds) {
  AddCoin([](dbase::Table& t) {
    t.SetText("Descriptio", "Peso");
    t.SetNumber(t.FieldIndex("MarketValu"), 1500);
  });
  ShowGrid(true);
  QSignalSpy failed(grid_.get(), &CoinGrid::Failed);
  // With no editor open there is nothing to commit, and the result is true.
  EXPECT_TRUE(grid_->CommitPendingEdit()) << "no editor open";

  ASSERT_NE(TypeInto(0, kDescription, u"Eight reales"_s), nullptr);
  ASSERT_NE(grid_->indexWidget(Cell(0, kDescription)), nullptr);
  // A pending edit is committed and its editor closed, and the text reaches the file without
  // Return ever being pressed.
  EXPECT_TRUE(grid_->CommitPendingEdit());
  EXPECT_EQ(grid_->indexWidget(Cell(0, kDescription)), nullptr) << "the editor is closed";
  EXPECT_EQ(OnDisk(1)->GetText("Descriptio"), "Eight reales");

  // The date is typed without Return, so CommitPendingEdit alone must read 7/5/97 in format 1 as
  // July 5, 1997.
  ASSERT_NE(TypeInto(0, kPurchDate, u"7/5/97"_s), nullptr);
  EXPECT_TRUE(grid_->CommitPendingEdit());
  EXPECT_EQ(OnDisk(1)->GetDate("PurchDate"), Jdn(1997, 7, 5));
  QCoreApplication::processEvents();
  EXPECT_EQ(failed.count(), 0);

  const QByteArray before = FileBytes();
  ASSERT_NE(TypeInto(0, kMarketValue, u"12 dollars"_s), nullptr);
  // A refused entry returns false, but the editor is closed all the same and the file stays
  // untouched.
  EXPECT_FALSE(grid_->CommitPendingEdit());
  EXPECT_EQ(grid_->indexWidget(Cell(0, kMarketValue)), nullptr);
  EXPECT_EQ(FileBytes(), before);
  ASSERT_TRUE(failed.count() == 1 || failed.wait(1000));
  // The message uses the default column title because this test does not retitle any column.
  EXPECT_EQ(failed.value(0).value(0).toString(),
            u"Invalid Market Value specified: \"12 dollars\" is not an amount.  Please correct."_s);
}

TEST_F(CoinGridTest, ApproxYearAndWantedAreCheckBoxesInEveryRow) {
  AddCoin([](dbase::Table& t) {
    t.SetText("YearApprox", "Yes");
    t.SetText("Wanted", "No");
  });
  AddCoin([](dbase::Table& t) {
    t.SetText("YearApprox", "No");
    t.SetText("Wanted", "Yes");
  });
  // Both settings show the same check states. The boxes are never editable as text, and they are
  // user-checkable only with Field Editing on.
  for (const bool field_editing : {false, true}) {
    SCOPED_TRACE(field_editing ? "Field Editing on" : "Field Editing off");
    // These rewrites put back what the previous pass's clicks and Space changed, so each pass
    // starts from Yes/No on record 1 and No/Yes on record 2.
    Rewrite(1, [](dbase::Table& t) { t.SetText("Wanted", "No"); });
    Rewrite(2, [](dbase::Table& t) { t.SetText("YearApprox", "No"); });
    ShowGrid(field_editing);
    for (const auto& [row, field, checked] :
         {std::tuple{0, kApprox, true}, std::tuple{0, kWanted, false},
          std::tuple{1, kApprox, false}, std::tuple{1, kWanted, true}}) {
      const QModelIndex cell = Cell(row, field);
      EXPECT_EQ(cell.data(Qt::CheckStateRole).toInt(), checked ? Qt::Checked : Qt::Unchecked)
          << "row " << row << ", field " << field;
      EXPECT_TRUE(cell.data().toString().isEmpty()) << "the box alone shows the value";
      EXPECT_FALSE(grid_->model()->flags(cell) & Qt::ItemIsEditable);
      EXPECT_EQ((grid_->model()->flags(cell) & Qt::ItemIsUserCheckable) != 0, field_editing);
    }

    // A click on the box.
    const QModelIndex wanted = Cell(0, kWanted);
    grid_->scrollTo(wanted);
    // With Field Editing on, two clicks turn Wanted to Yes and back to No; with it off, neither
    // click changes anything.
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, CheckBoxAt(wanted).center());
    EXPECT_EQ(OnDisk(1)->GetText("Wanted"), field_editing ? "Yes" : "No");
    EXPECT_EQ(Cell(0, kWanted).data(Qt::CheckStateRole).toInt(),
              field_editing ? Qt::Checked : Qt::Unchecked);
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, CheckBoxAt(wanted).center());
    EXPECT_EQ(OnDisk(1)->GetText("Wanted"), "No");

    // Space on the current cell.
    const QModelIndex approx = Cell(1, kApprox);
    grid_->setCurrentIndex(approx);
    grid_->scrollTo(approx);
    // Space toggles the box in the current cell, and record 1's YearApprox must stay Yes.
    QTest::keyClick(grid_.get(), Qt::Key_Space);
    EXPECT_EQ(OnDisk(2)->GetText("YearApprox"), field_editing ? "Yes" : "No");
    EXPECT_EQ(OnDisk(1)->GetText("YearApprox"), "Yes") << "only the current row changes";
  }
}

}  // namespace
}  // namespace app
