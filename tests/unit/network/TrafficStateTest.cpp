/*
 * Exercises TrafficState: header setters (precision, units, and a base year clamped into the
 * period), fleet and link lists, and the Data table with one row per link and one column per
 * fleet. It also covers cell-wise arithmetic, copying one fleet between states, log-adding a
 * partial state, the two copy methods, and rows taken from a NetworkLinkManager. Most tests build
 * their states with MakeState.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/Pointers.h"
#include "network/NetworkLinkManager.h"
#include "network/PartialTrafficState.h"
#include "network/TrafficState.h"

namespace {

// A state over the given link texts and fleets, cells numbered 0, 1, 2, ...
TrafficState MakeState(const std::vector<std::string>& links,
                       const std::vector<std::string>& fleets) {
  TrafficState state("Test", "veh", "2010-01-01 00:00:00", "2012-12-31 23:59:59");
  EXPECT_TRUE(state.SetFleetList(fleets));
  EXPECT_TRUE(state.SetLinkKeys(links));
  // Cell i is link i / fleets and fleet i % fleets. For example, with 3 fleets, the row of the
  // second link is cells 3, 4 and 5.
  for (std::size_t i = 0; i < state.Data.size(); ++i) state.Data[i] = static_cast<double>(i);
  return state;
}

}  // namespace

TEST(TrafficStateHeader, PrecisionAndUnits) {
  TrafficState state;
  state.SetPrecision(20);
  // A precision above 16 is capped at 16, and 0 is accepted.
  EXPECT_EQ(state.Precision, 16u);
  state.SetPrecision(0);
  EXPECT_EQ(state.Precision, 0u);
  state.SetUnits("");
  // Empty units become the marker "UNDEFINED!".
  EXPECT_EQ(state.Units, "UNDEFINED!");
  state.SetUnits("km/h");
  EXPECT_EQ(state.Units, "km/h");
}

TEST(TrafficStateHeader, BaseYearIsClampedIntoThePeriod) {
  TrafficState state("S", "veh", "2010-01-01 00:00:00", "2012-12-31 23:59:59");
  state.SetBaseYear(1990);
  // A base year outside 2010–2012 is moved to the nearer end year of the period.
  EXPECT_EQ(state.Base_Year, 2010u);
  state.SetBaseYear(2030);
  EXPECT_EQ(state.Base_Year, 2012u);
  state.SetBaseYear(2011);
  EXPECT_EQ(state.Base_Year, 2011u);

  // An unset start counts as the largest unsigned year.
  state.Period.Window.Start = -1;
  state.SetBaseYear(2011);
  EXPECT_EQ(state.Base_Year, 4294967295u);

  // The default period spans 2000 to 2050.
  TrafficState open;
  // The default period starts in 2000, so that is the default base year.
  EXPECT_EQ(open.Base_Year, 2000u);
  open.SetBaseYear(2070);
  EXPECT_EQ(open.Base_Year, 2050u);
}

TEST(TrafficStateHeader, ConstructorTexts) {
  // The end text does not parse, so the default end stays. The base year comes from the start
  // year, 2018.
  TrafficState state("Flows", "", "2018-03-01 07:00:00", "not a date");
  EXPECT_EQ(state.Key, "Flows");
  EXPECT_EQ(state.Units, "UNDEFINED!");
  EXPECT_EQ(state.Period.Window.GetStartString(), "2018-03-01 07:00:00");
  EXPECT_EQ(state.Period.Window.GetEndString(), "2050-12-31 23:59:58");  // default kept
  EXPECT_EQ(state.Base_Year, 2018u);
  EXPECT_EQ(state.Default_Op, 1u);
  // Without fleet and link lists the state is not valid.
  EXPECT_FALSE(state.IsValid());
}

TEST(TrafficStateFleets, ListRules) {
  struct Case {
    std::vector<std::string> names;
    bool ok;
    std::vector<std::string> columns;  // in column order when ok
  };
  // Accepted lists are sorted with numbers inside names compared as numbers, so Fleet2 comes
  // before Fleet10. Empty names are skipped. Names are compared without regard to case, so "Car"
  // and "car" count as a repeat.
  const Case cases[] = {
      {{"Car", "Car", "LGV"}, true, {"Car", "LGV"}},  // adjacent repeat merged
      {{"Car", "LGV", "Car"}, false, {}},             // repeat not adjacent
      {{"LGV", "Car", "car"}, false, {}},             // same name in another case
      {{"LGV", "Car", "HGV"}, true, {"Car", "HGV", "LGV"}},
      {{"Fleet10", "Fleet2", "", "Fleet1"}, true, {"Fleet1", "Fleet2", "Fleet10"}},
      {{}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names));
    TrafficState state;
    EXPECT_EQ(state.SetFleetList(c.names), c.ok);
    if (c.ok) {
      EXPECT_EQ(state.GetFleetNames(), c.columns);
      // A successful list sets each PCU value to 1.0; a failed one leaves PCU_Values empty.
      EXPECT_EQ(state.PCU_Values, std::vector<double>(c.columns.size(), 1.0));
    } else {
      EXPECT_TRUE(state.PCU_Values.empty());
    }
  }
  TrafficState state;
  ASSERT_TRUE(state.SetFleetList({"LGV", "Car", "HGV"}));
  EXPECT_EQ(state.GetFleetIndex("car"), 0u);
  // Lookups ignore case, and an unknown fleet returns the fleet count (3) rather than a valid
  // column.
  EXPECT_EQ(state.GetFleetIndex("Bus"), 3u);
  EXPECT_TRUE(state.HasFleet("hgv"));
}

TEST(TrafficStateFleets, SetFleetsFromText) {
  TrafficState state;
  // The text is split at commas and empty entries are dropped. The number given must match the
  // count of names, so "Car,LGV" with 3 fails, and empty text with 0 succeeds.
  EXPECT_TRUE(state.SetFleets("LGV,,Car,", 2));
  EXPECT_EQ(state.GetFleetNames(), (std::vector<std::string>{"Car", "LGV"}));
  EXPECT_FALSE(state.SetFleets("Car,LGV", 3));
  EXPECT_TRUE(state.SetFleets("", 0));
  EXPECT_EQ(state.GetFleetCount(), 0u);
}

TEST(TrafficStateFleets, PCUClamp) {
  TrafficState state;
  ASSERT_TRUE(state.SetFleetList({"Car", "HGV"}));
  EXPECT_TRUE(state.SetPCUValue(0, 12.5));
  // PCU values are clamped to 0 to 10, and NaN becomes 0. Index 2 is past the two fleets and
  // fails.
  EXPECT_EQ(state.PCU_Values[0], 10.0);
  EXPECT_TRUE(state.SetPCUValue(0, -1.0));
  EXPECT_EQ(state.PCU_Values[0], 0.0);
  EXPECT_TRUE(state.SetPCUValue(1, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(state.PCU_Values[1], 0.0);
  EXPECT_FALSE(state.SetPCUValue(2, 1.0));
  EXPECT_TRUE(state.SetFleetPCUValue("hgv", 2.5));
  EXPECT_EQ(state.PCU_Values[1], 2.5);
  EXPECT_FALSE(state.SetFleetPCUValue("Bus", 2.5));
}

TEST(TrafficStateLinks, KeyTextRules) {
  TrafficState state;
  // Link rows keep the given order and are not sorted. A key is directional, so 3_2 is unknown and
  // returns the count, 2.
  EXPECT_TRUE(state.SetLinkKeys({"2_3", "1_2"}));
  EXPECT_EQ(state.GetLinkIndex(2, 3), 0u);
  EXPECT_EQ(state.GetLinkIndex(1, 2), 1u);
  EXPECT_EQ(state.GetLinkIndex(3, 2), 2u);

  // The first text that is not a key stops the list.
  EXPECT_FALSE(state.SetLinkKeys({"1_2", "x_3", "2_4"}));
  // The rejected list keeps only the keys read before "x_3".
  EXPECT_EQ(state.GetLinkCount(), 1u);

  // Adjacent repeats merge; a later repeat fails.
  EXPECT_TRUE(state.SetLinkKeys({"1_2", "1_2", "", "2_3"}));
  EXPECT_EQ(state.GetLinkCount(), 2u);
  EXPECT_FALSE(state.SetLinkKeys({"1_2", "2_3", "1_2"}));
}

TEST(TrafficStateLinks, CellsFollowWhicheverListCompletesThePair) {
  TrafficState state;
  ASSERT_TRUE(state.SetLinkKeys({"1_2", "2_3", "3_4"}));
  // Data stays empty until both lists are set. It is then zero-filled to links × fleets, here 3 ×
  // 2 = 6.
  EXPECT_TRUE(state.Data.empty());
  ASSERT_TRUE(state.SetFleetList({"Car", "HGV"}));
  EXPECT_EQ(state.Data, std::vector<double>(6, 0.0));
  EXPECT_TRUE(state.IsValid());
  state.Data[5] = 7.0;
  ASSERT_TRUE(state.SetFleetList({"Car"}));
  // Setting the fleets again resizes and zeroes the table, so the 7.0 in cell 5 is gone.
  EXPECT_EQ(state.Data, std::vector<double>(3, 0.0));
  state.Clear();
  EXPECT_FALSE(state.IsValid());
  // Clear puts the base year back to the default 2000.
  EXPECT_EQ(state.Base_Year, 2000u);
  EXPECT_EQ(state.GetFirstFleetTotal(), 0.0);
}

TEST(TrafficStateLinks, RowValuesAndPCUFlow) {
  TrafficState state = MakeState({"1_2", "2_3"}, {"Car", "HGV", "LGV"});
  state.PCU_Values = {1.0, 2.5, 1.5};
  const auto row1 = state.LinkMap.find({2, 3});  // cells 3, 4, 5
  // Row 1 with PCU values 1, 2.5 and 1.5 gives 3 + 10 + 7.5 = 20.5. With 1 as the second argument,
  // the HGV cell drops out, giving 3 + 7.5 = 10.5. The end iterator gives 0.
  EXPECT_DOUBLE_EQ(state.GetLinkPCUFlow(row1, 3), 3.0 + 4.0 * 2.5 + 5.0 * 1.5);
  EXPECT_DOUBLE_EQ(state.GetLinkPCUFlow(row1, 1), 3.0 + 5.0 * 1.5);
  EXPECT_EQ(state.GetLinkPCUFlow(state.LinkMap.end(), 3), 0.0);
  // The Car column over both links is cells 0 and 3, so 0 + 3 = 3.
  EXPECT_DOUBLE_EQ(state.GetFirstFleetTotal(), 0.0 + 3.0);

  // Every cell of the row is set to the value; the end iterator fails.
  EXPECT_TRUE(state.SetLinkValues(row1, 9.0));
  EXPECT_EQ(state.Data, (std::vector<double>{0, 1, 2, 9, 9, 9}));
  EXPECT_FALSE(state.SetLinkValues(state.LinkMap.end(), 9.0));
}

TEST(TrafficStateArithmetic, CellByCell) {
  TrafficState a = MakeState({"1_2", "2_3"}, {"Car", "HGV"});
  const TrafficState b = MakeState({"1_2", "2_3"}, {"Car", "HGV"});
  a += b;
  EXPECT_EQ(a.Data, (std::vector<double>{0, 2, 4, 6}));
  a -= b;
  EXPECT_EQ(a.Data, (std::vector<double>{0, 1, 2, 3}));
  a *= 0.5;
  EXPECT_EQ(a.Data, (std::vector<double>{0, 0.5, 1, 1.5}));

  // A state of another size leaves this one unchanged.
  const TrafficState other = MakeState({"1_2", "2_3", "3_4"}, {"Car", "HGV"});
  // Operands whose table is another size are ignored, so a is unchanged.
  a += other;
  a -= other;
  EXPECT_EQ(a.Data, (std::vector<double>{0, 0.5, 1, 1.5}));
}

TEST(TrafficStateArithmetic, CopyFleetData) {
  const TrafficState source = MakeState({"1_2", "2_3"}, {"Car", "HGV"});  // HGV: 1, 3
  TrafficState target = MakeState({"1_2", "2_3"}, {"Bus", "HGV", "LGV"});
  for (double& cell : target.Data) cell = 0.0;

  // The source's HGV column (1, 3) goes to target column 1 of 3, cells 1 and 4, times 2, giving 2
  // and 6. The fleet name is matched without regard to case.
  EXPECT_TRUE(target.CopyFleetData(source, "hgv", true, 2.0));
  EXPECT_EQ(target.Data, (std::vector<double>{0, 2, 0, 0, 6, 0}));
  // With false the target cells are overwritten, so 2 and 6 become 1 and 3.
  EXPECT_TRUE(target.CopyFleetData(source, "HGV", false, 1.0));
  EXPECT_EQ(target.Data, (std::vector<double>{0, 1, 0, 0, 3, 0}));

  EXPECT_FALSE(target.CopyFleetData(source, "Car", false, 1.0));  // not in the target
  EXPECT_FALSE(target.CopyFleetData(source, "Bus", false, 1.0));  // not in the source
  TrafficState longer = MakeState({"1_2", "2_3", "3_4"}, {"HGV"});
  const std::vector<double> before = longer.Data;
  // The link counts differ (3 against 2), so the copy fails and the data is untouched.
  EXPECT_FALSE(longer.CopyFleetData(source, "HGV", false, 1.0));
  EXPECT_EQ(longer.Data, before);

  // Through weak pointers: an empty or dead pointer fails.
  StrongPtr<TrafficState> from(new TrafficState(source));
  StrongPtr<TrafficState> to(new TrafficState(target));
  EXPECT_TRUE(
      TransferFleetData("HGV", true, WeakPtr<TrafficState>(from), WeakPtr<TrafficState>(to), 1.0));
  EXPECT_EQ(to->Data, (std::vector<double>{0, 2, 0, 0, 6, 0}));
  EXPECT_FALSE(
      TransferFleetData("HGV", true, WeakPtr<TrafficState>(), WeakPtr<TrafficState>(to), 1.0));
  WeakPtr<TrafficState> gone(from);
  from.Release();
  // Once the only strong pointer is released, the weak source no longer locks and the transfer
  // fails.
  EXPECT_FALSE(TransferFleetData("HGV", true, gone, WeakPtr<TrafficState>(to), 1.0));
}

TEST(TrafficStateArithmetic, LogAddPartialState) {
  TrafficState state = MakeState({"1_2", "2_3", "3_4", "4_5"}, {"Car", "HGV"});
  for (double& cell : state.Data) cell = 0.0;
  state.Cell(0, 1) = 60.0;
  state.Cell(1, 1) = 0.0;
  state.Cell(2, 1) = 55.0;
  state.Cell(3, 1) = 55.0;
  PartialTrafficState partial("hgv");
  ASSERT_TRUE(partial.AddLinkValue(1, 2, 60.0));
  ASSERT_TRUE(partial.AddLinkValue(2, 3, 55.0));
  ASSERT_TRUE(partial.AddLinkValue(3, 4, 0.0));
  ASSERT_TRUE(partial.AddLinkValue(4, 5, -3.0));
  ASSERT_TRUE(partial.AddLinkValue(9, 9, 70.0));  // not in the state: skipped
  // On the HGV column: 60 and 60 combine to 60 + 10·log10(2) ≈ 63.0103. A zero on either side
  // leaves the other value, and the negative partial value sets the cell to 0. The fleet is
  // matched without regard to case.
  state.LogAddPartialTrafficState(partial);
  EXPECT_NEAR(state.Cell(0, 1), 63.0103, 5e-5);
  EXPECT_EQ(state.Cell(1, 1), 55.0);
  EXPECT_EQ(state.Cell(2, 1), 55.0);
  EXPECT_EQ(state.Cell(3, 1), 0.0);
  EXPECT_EQ(state.Cell(0, 0), 0.0);  // other fleets untouched

  // A fleet the state does not hold changes nothing.
  PartialTrafficState bus("Bus");
  ASSERT_TRUE(bus.AddLinkValue(1, 2, 60.0));
  const std::vector<double> before = state.Data;
  state.LogAddPartialTrafficState(bus);
  EXPECT_EQ(state.Data, before);
}

TEST(TrafficStateArithmetic, IncompleteStatesAreNotOverrun) {
  // Fleets replaced by a failing list: the cells no longer match the lists.
  TrafficState state = MakeState({"1_2", "2_3"}, {"Car", "HGV"});
  // The failing list leaves fleet and cell counts that no longer agree. The calls below must then
  // fail or do nothing, without reading or writing past the 4 cells.
  EXPECT_FALSE(state.SetFleetList({"A", "B", "C", "A"}));
  EXPECT_FALSE(state.IsValid());
  const TrafficState source = MakeState({"1_2", "2_3"}, {"A", "B", "C"});
  EXPECT_FALSE(state.CopyFleetData(source, "C", false, 1.0));
  EXPECT_EQ(state.GetLinkPCUFlow(state.LinkMap.begin(), 3), 0.0);
  PartialTrafficState partial("C");
  ASSERT_TRUE(partial.AddLinkValue(2, 3, 50.0));
  state.LogAddPartialTrafficState(partial);
  EXPECT_EQ(state.Data.size(), 4u);
}

TEST(TrafficStateCopy, CopyFromTakesIdentityOnlyCopyTakesAll) {
  TrafficState source = MakeState({"1_2"}, {"Car"});
  source.ID1 = 5;
  source.ID2 = 6;
  source.Default_Op = 3;
  TrafficState identity;
  // CopyFrom takes the IDs and Key but leaves Data empty. Copy also takes the data, Default_Op,
  // base year and period.
  identity.CopyFrom(source);
  EXPECT_EQ(identity.ID1, 5u);
  EXPECT_EQ(identity.Key, "Test");
  EXPECT_TRUE(identity.Data.empty());
  TrafficState whole;
  whole.Copy(source);
  EXPECT_EQ(whole.Data, source.Data);
  EXPECT_EQ(whole.Default_Op, 3u);
  EXPECT_EQ(whole.Base_Year, source.Base_Year);
  EXPECT_EQ(whole.Period.Window.GetStartString(), "2010-01-01 00:00:00");
}

TEST(TrafficStateLinks, CopiesKeepLinksOfTheirOwn) {
  TrafficState source = MakeState({"1_2", "2_3", "3_4"}, {"Car"});
  TrafficState copied(source);
  TrafficState assigned;
  assigned.Copy(source);
  // Each copy holds its own equal map, so the edits below reach only that copy.
  EXPECT_EQ(copied.LinkMap, source.LinkMap);
  EXPECT_EQ(assigned.LinkMap, source.LinkMap);

  // Changing or dropping a copy leaves the source alone.
  ASSERT_TRUE(copied.SetLinkKeys({"9_9"}));
  assigned.LinkMap.erase({2, 3});
  assigned.LinkMap.emplace(TrafficState::LinkKeyType{7, 7}, 1u);
  { TrafficState dropped(source); }
  EXPECT_EQ(source.GetLinkCount(), 3u);
  EXPECT_EQ(source.GetLinkIndex(1, 2), 0u);
  EXPECT_EQ(source.GetLinkIndex(2, 3), 1u);
  EXPECT_EQ(source.GetLinkIndex(3, 4), 2u);
  EXPECT_EQ(copied.GetLinkIndex(9, 9), 0u);
  EXPECT_EQ(assigned.GetLinkIndex(7, 7), 1u);
  // 2_3 was erased from assigned, so it returns that map's count, 3.
  EXPECT_EQ(assigned.GetLinkIndex(2, 3), 3u);

  // Lists set again and again over the same state, each time from scratch.
  TrafficState state;
  for (std::uint32_t round = 1; round <= 3; ++round) {
    std::vector<std::string> keys;
    for (std::uint32_t i = 0; i < 100 * round; ++i) {
      // Each round gives 100 × round keys in falling first-ID order, like 1000_r, 999_r and so on.
      // The rows follow that order and not the numbers.
      keys.push_back(std::to_string(1000 - i) + "_" + std::to_string(round));
    }
    ASSERT_TRUE(state.SetLinkKeys(keys));
    ASSERT_EQ(state.GetLinkCount(), keys.size());
    EXPECT_EQ(state.GetLinkIndex(1000, round), 0u);
    EXPECT_EQ(state.GetLinkIndex(1001 - 100 * round, round), 100 * round - 1);
    // Keys from the previous round are gone, so lookup returns the count.
    EXPECT_EQ(state.GetLinkIndex(1000, round - 1), state.GetLinkCount());
  }
}

TEST(TrafficStateLinks, RowsOutsideTheTableAreNeverValid) {
  // Set by the setters or changed in the map itself, a row number beyond the
  // table makes the state not valid.
  TrafficState apart = MakeState({"1_2"}, {"Car"});
  EXPECT_FALSE(apart.SetLinkKeys({"1_2", "2_3", "1_2", "3_4"}));
  apart.Data.assign(3, 0.0);
  // IsValid checks that each row number fits within Data, so these 3 cells do not make the state
  // valid.
  EXPECT_FALSE(apart.IsValid());

  TrafficState grown = MakeState({"1_2", "2_3"}, {"Car"});
  EXPECT_TRUE(grown.IsValid());
  // Row 7 is beyond the 3 rows that Data now has (3 cells, one fleet). Row 2 fits, but rewriting
  // 1_2 to row 3 breaks this again.
  grown.LinkMap.emplace(TrafficState::LinkKeyType{5, 6}, 7u);
  grown.Data.push_back(0.0);
  EXPECT_FALSE(grown.IsValid());
  grown.LinkMap[{5, 6}] = 2;
  EXPECT_TRUE(grown.IsValid());
  grown.LinkMap[{1, 2}] = 3;  // a number rewritten in place
  EXPECT_FALSE(grown.IsValid());
}

TEST(TrafficStateLinks, RowsFromALinkManagerFollowItsKeyOrder) {
  NetworkLinkManager links;
  // RTC_TEST_DATA names the test data folder.
  ASSERT_TRUE(links.ReadFromCSV(std::string(RTC_TEST_DATA) + "/network/state/Links.csv"));
  TrafficState state = MakeState({"9_9", "8_8"}, {"Car", "HGV"});

  // An empty manager changes nothing.
  EXPECT_FALSE(state.SetLinks(NetworkLinkManager()));
  EXPECT_EQ(state.GetLinkCount(), 2u);
  EXPECT_EQ(state.GetLinkIndex(9, 9), 0u);
  EXPECT_EQ(state.Data, (std::vector<double>{0, 1, 2, 3}));

  ASSERT_TRUE(state.SetLinks(links));
  ASSERT_EQ(state.GetLinkCount(), links.Objects.size());
  std::uint32_t row = 0;
  for (const auto& entry : links.Objects) {
    // Rows are numbered in the manager's Objects iteration order.
    EXPECT_EQ(state.GetLinkIndex(entry.first.first, entry.first.second), row++);
  }
  EXPECT_EQ(state.GetLinkIndex(9, 9), state.GetLinkCount());
  // The table is zeroed to 2 fleets × the manager's link count, and the old keys 9_9 and 8_8 are
  // gone.
  EXPECT_EQ(state.Data, std::vector<double>(2 * links.Objects.size(), 0.0));
  EXPECT_TRUE(state.IsValid());
}
