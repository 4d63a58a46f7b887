// A small collection whose sums are worked out by hand in CollectionStatsTest.cpp: quantities
// (blank and 0 among them), Wanted records, blank prices and dates, approximate and
// non-numeric years, country names in Windows-1252, and a deleted record. It is opened
// through a workspace, sorted by Country, as the main window has it.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "dbase/Table.h"
#include "dbase/Value.h"
#include "store/CollectionTable.h"
#include "store/FieldTable.h"
#include "store/RecordingWorkspace.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

namespace stats_test {

struct Coin {
  const char* country;  // Windows-1252 bytes
  const char* year;
  const char* condition;
  const char* purchase;  // "" leaves the field blank
  const char* market;
  const char* premium;
  const char* topic;
  int bought_year;  // 0: no purchase date
  int bought_month, bought_day;
  const char* quantity;  // "" leaves the field blank
  const char* approx;
  const char* wanted;
  bool deleted = false;
};

// Numbered as the sums in the tests refer to them.
inline const std::vector<Coin>& FixtureCoins() {
  static const std::vector<Coin> coins = {
      /* 1 */ {"United States", "1964", "Fine", "10.00", "25.50", "2.00", "Presidents", 1995, 3, 5,
               "2", "No", "No"},
      /* 2 */
      {"Cura\347ao", "1970", "Very Fine", "4.25", "6.00", "", "Ships", 1995, 7, 1, "", "No", "No"},
      /* 3 */
      {"\xD6sterreich", "1899", "Fine", "", "100.00", "10.00", "Royalty", 0, 0, 0, "1", "Yes",
       "No"},
      /* 4 */
      {"United States", "1967", "Good", "1.10", "0.90", "", "Presidents", 2001, 1, 2, "3", "No",
       "No"},
      /* 5 */ {"Rome", "50 BC", "Poor", "300.00", "", "", "", 2001, 6, 30, "1", "Yes", "No"},
      /* 6 */
      {"Rome", "ND", "Fair", "50.00", "80.00", "5.00", "Mythology", 2001, 12, 31, "0", "No", "No"},
      /* 7 */
      {"United States", "1964", "Proof", "1000.00", "1500.00", "100.00", "Presidents", 2020, 5, 5,
       "1", "No", "Yes"},
      /* 8 */
      {"Canada", "c1900", "Fine", "2.00", "3.00", "", "Wildlife", 0, 0, 0, "5", "Yes", "No"},
      /* 9 */
      {"France", "1950", "Fine", "999.00", "999.00", "", "Ships", 1999, 1, 1, "9", "No", "No",
       true},
      /* 10 */
      {"Greece", "5 BC", "Fine", "20.00", "30.00", "", "Mythology", 1995, 1, 1, "1", "No", "No"},
      /* 11 */
      {"Canada", "2000", "Fine", "7.00", "8.00", "1.00", "Wildlife", 2021, 2, 2, "4", "No", "yes"},
  };
  return coins;
}

class StatsCollection {
 public:
  explicit StatsCollection(const std::vector<Coin>& coins = FixtureCoins()) {
    const QString home = QString::fromStdString(dir_.path());
    master_ = home + QStringLiteral("/MASTER.DBF");
    testing_support::ScriptedDialogs quiet;
    EXPECT_TRUE(store::MakeNewDB(quiet, master_));
    {
      const auto table = dbase::Table::Open(master_.toStdString(), dbase::OpenAccess::kShared);
      for (const Coin& coin : coins) {
        table->Insert();
        const auto set = [&table](const char* field, const char* text) {
          if (text[0] != '\0') table->SetText(field, text);
        };
        set("Country", coin.country);
        set("Year", coin.year);
        set("Condition", coin.condition);
        set("PurchasePr", coin.purchase);
        set("MarketValu", coin.market);
        set("PremiumVal", coin.premium);
        set("Topic", coin.topic);
        set("Quantity", coin.quantity);
        set("YearApprox", coin.approx);
        set("Wanted", coin.wanted);
        if (coin.bought_year != 0) {
          table->SetDate(table->FieldIndex("PurchDate"),
                         dbase::JulianDay(coin.bought_year, coin.bought_month, coin.bought_day));
        }
        table->Post();
        if (coin.deleted) table->Delete();
      }
    }
    workspace_ = std::make_unique<store::RecordingWorkspace>(home, false);
    workspace_->set_current_database_path(master_);
    workspace_->set_sort_levels({1, 0, 0, 0});
    workspace_->set_sort_expression(store::SortExpression(workspace_->sort_levels()));
    workspace_->set_index_name(store::ApplySortOrder(master_, workspace_->sort_expression()));
    workspace_->OpenTable();
  }

  store::RecordingWorkspace& workspace() { return *workspace_; }

  // A search for the United States coins, as the search window leaves it.
  void SearchUnitedStates() {
    workspace_->SetSearchFilter(
        [](const dbase::RecordView& record) { return record.Text("Country") == "United States"; });
    workspace_->EnableEndSearch();
  }

 private:
  testing_support::TempDir dir_;
  QString master_;
  std::unique_ptr<store::RecordingWorkspace> workspace_;
};

}  // namespace stats_test
