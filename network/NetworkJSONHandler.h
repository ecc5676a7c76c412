/*
 * Routes the parse events of a network's JSON document. Members of the outer object named after
 * one of eight sections pass every event inside their object to that section's handler. The outer
 * scalars Name, Base_Year, Use_Annual, Use_Monthly and Use_Weekly are set on the network itself.
 * Each section handler is built in the constructor with a pointer to the matching member of the
 * network. m_depth counts open objects from -1, m_section holds the section chosen by the last
 * outer key, and every callback returns true.
 */
#pragma once

// The reader of the network's JSON form: the network's own members, and one
// section per manager or scaling, each read by that member's own handler.

#include <cstdint>
#include <string>

#include "core/ErrorManager.h"
#include "core/ModelObjectManager.h"
#include "network/Network.h"

template <class N>
class NetworkJSONHandler : public ManagerBaseReaderHandler<N>, public ErrorManager {
 public:
  using Base = ManagerBaseReaderHandler<N>;
  using typename Base::SizeType;

  // Section indices; 0 is no section.
  enum Section : std::uint32_t {
    NoSection = 0,
    // CostCurvesSection to LinksSection keep the order of the names in SectionOf, which returns
    // index + 1, so "Fleets" at index 2 gives 3; reordering one side alone sends sections to the
    // wrong handler.
    CostCurvesSection = 1,
    VehiclesSection = 2,
    FleetsSection = 3,
    AnnualScalingsSection = 4,
    MonthlyScalingsSection = 5,
    WeeklyScalingsSection = 6,
    NodesSection = 7,
    LinksSection = 8
  };

  explicit NetworkJSONHandler(N* network)
      : Base(network),
        m_curves(&network->Cost_Curves),
        m_vehicles(&network->Vehicles),
        m_fleets(&network->Fleets),
        m_annual(&network->Annual_Scalings),
        m_monthly(&network->Monthly_Scalings),
        m_weekly(&network->Weekly_Scalings),
        m_nodes(&network->Nodes),
        m_links(&network->Links) {}

  bool Key(const char* text, SizeType length, bool copy) override {
    this->MemberName.assign(text, length);
    if (m_depth == 0) {
      m_section = SectionOf(this->MemberName);
    } else if (InSection()) {
      Dispatch([&](auto& handler) { handler.Key(text, length, copy); });
    }
    return true;
  }

  // The outer object lifts m_depth from -1 to 0; a section's own object reaches 1 and is the first
  // event its handler gets.
  bool StartObject() override {
    ++m_depth;
    if (InSection()) Dispatch([](auto& handler) { handler.StartObject(); });
    return true;
  }

  bool EndObject(SizeType memberCount) override {
    if (m_depth > 0) {
      if (m_section != NoSection) {
        Dispatch([memberCount](auto& handler) { handler.EndObject(memberCount); });
      }
      --m_depth;
      if (m_depth == 0) m_section = NoSection;
    } else {
      --m_depth;
    }
    return true;
  }

  // Arrays leave m_depth unchanged and are forwarded only inside a section's object; arrays at the
  // outer level are ignored.
  bool StartArray() override {
    if (InSection()) Dispatch([](auto& handler) { handler.StartArray(); });
    return true;
  }
  bool EndArray(SizeType count) override {
    if (InSection()) Dispatch([count](auto& handler) { handler.EndArray(count); });
    return true;
  }
  bool Null() override {
    if (InSection()) Dispatch([](auto& handler) { handler.Null(); });
    return true;
  }
  // Outside a section only the three Use_ flags at depth 0 are read; any other bool is dropped.
  bool Bool(bool value) override {
    if (InSection()) {
      Dispatch([value](auto& handler) { handler.Bool(value); });
    } else if (m_depth == 0 && this->Manager != nullptr) {
      if (this->MemberIs("Use_Annual")) this->Manager->Use_Annual = value;
      if (this->MemberIs("Use_Monthly")) this->Manager->Use_Monthly = value;
      if (this->MemberIs("Use_Weekly")) this->Manager->Use_Weekly = value;
    }
    return true;
  }
  bool Int(int value) override {
    if (InSection()) Dispatch([value](auto& handler) { handler.Int(value); });
    return true;
  }
  // Base_Year is the only number read outside a section; other numbers there are dropped.
  bool Uint(unsigned value) override {
    if (InSection()) {
      Dispatch([value](auto& handler) { handler.Uint(value); });
    } else if (m_depth == 0 && this->Manager != nullptr && this->MemberIs("Base_Year")) {
      this->Manager->SetBaseYear(value);
    }
    return true;
  }
  bool Int64(std::int64_t value) override {
    if (InSection()) Dispatch([value](auto& handler) { handler.Int64(value); });
    return true;
  }
  bool Uint64(std::uint64_t value) override {
    if (InSection()) Dispatch([value](auto& handler) { handler.Uint64(value); });
    return true;
  }
  bool Double(double value) override {
    if (InSection()) Dispatch([value](auto& handler) { handler.Double(value); });
    return true;
  }
  bool String(const char* text, SizeType length, bool copy) override {
    if (InSection()) {
      Dispatch([&](auto& handler) { handler.String(text, length, copy); });
    } else if (m_depth == 0 && this->Manager != nullptr && this->MemberIs("Name")) {
      this->Manager->SetName(TextUpToNul(text, length));
    }
    return true;
  }

 private:
  static Section SectionOf(const std::string& name) {
    static constexpr const char* names[] = {
        "Cost_Curves",      "Vehicles",        "Fleets", "Annual_Scalings",
        "Monthly_Scalings", "Weekly_Scalings", "Nodes",  "Links"};
    for (std::uint32_t i = 0; i < 8; ++i) {
      if (StringNaturalCompare(name.c_str(), names[i]) == 0) return static_cast<Section>(i + 1);
    }
    return NoSection;
  }

  // Depth 0 is excluded, so a scalar given to a section key, and anything at the outer level, is
  // never forwarded.
  [[nodiscard]] bool InSection() const { return m_depth > 0 && m_section != NoSection; }

  // What a section's handler answers is not passed on: its content never
  // makes the parse fail.
  template <class Event>
  void Dispatch(Event&& event) {
    switch (m_section) {
      case CostCurvesSection: event(m_curves); break;
      case VehiclesSection: event(m_vehicles); break;
      case FleetsSection: event(m_fleets); break;
      case AnnualScalingsSection: event(m_annual); break;
      case MonthlyScalingsSection: event(m_monthly); break;
      case WeeklyScalingsSection: event(m_weekly); break;
      case NodesSection: event(m_nodes); break;
      case LinksSection: event(m_links); break;
      case NoSection: break;
    }
  }

  Section m_section = NoSection;
  // -1 before the outer object opens, 0 inside it, 1 or more inside a section's object.
  std::int32_t m_depth = -1;
  SpeedFlowCurveManagerJSONHandler<SpeedFlowCurveManager> m_curves;
  VehicleManagerJSONHandler<VehicleManager> m_vehicles;
  FleetManagerJSONHandler<FleetManager> m_fleets;
  AnnualFlowScalingJSONHandler<AnnualFlowScaling> m_annual;
  MonthlyFlowScalingJSONHandler<MonthlyFlowScaling> m_monthly;
  WeeklyFlowScalingJSONHandler<WeeklyFlowScaling> m_weekly;
  NetworkNodeManagerJSONHandler<NetworkNodeManager> m_nodes;
  NetworkLinkManagerJSONHandler<NetworkLinkManager> m_links;
};
