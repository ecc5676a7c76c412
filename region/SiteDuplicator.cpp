/*
 * Applies the loaded duplication instructions to the region. DoProcessing walks Instructions in
 * map order, hands each one to one of three handlers by its type, and counts attempts and
 * successes per type. It stops at the first instruction that fails. Duplicating a site copies an
 * existing site, renames it, places it at a network node, shifts it to the instruction's start and
 * gives it the new id before the region takes it. Duplicating a process does the same inside one
 * site. A PTS change moves partial traffic states from one node pair to another within a site.
 */
#include "region/SiteDuplicator.h"

#include <array>
#include <memory>
#include <new>

#include "core/Platform.h"
#include "core/StringUtils.h"
#include "network/Network.h"
#include "region/Region.h"
#include "region/RegionObjectID.h"
#include "region/Simulation.h"

namespace {

// Matches the %llu conversions in the messages below, whatever width std::uint64_t has on the
// platform.
unsigned long long Wide(std::uint64_t value) { return static_cast<unsigned long long>(value); }
// Matches the %u conversions; every caller passes a 16-bit id, so no value is cut.
unsigned Narrow(std::uint64_t value) { return static_cast<unsigned>(value); }

// The key of a site in the region's map.
std::uint64_t SiteKey(std::uint16_t siteID) {
  // Only the kind and the site id are set and every other part is 0, so the key names the site
  // alone.
  return MakeObjectKey(RegionObjectID(0, SiteObjectKind, siteID, 0, 0, 0, 0)).first;
}

// Inside [outer Start, outer End], in the same base year.
bool LiesWithin(const TimeWindow& inner, const TimeWindow& outer) {
  // Both bounds are inclusive: inner [10, 20] lies within outer [0, 30] and within [10, 20]
  // itself. Windows with different base years never count as within, whatever their numbers.
  return inner.BaseYear == outer.BaseYear && inner.Start >= outer.Start && inner.End <= outer.End;
}

}  // namespace

bool SiteDuplicator::DoProcessing() {
  static constexpr char Method[] = "DoProcessing";
  const HighResolutionTimer timer;
  // Cleared first, so the log holds only this run's reports.
  ClearMessages(AllLevels);
  // Checked before the references are, so an empty table succeeds even with no simulation, region
  // or network set.
  if (Instructions.empty()) {
    Report(FormatString("Nothing to process. Elapsed time %.5fms.", timer.GetElapsedMilliseconds()),
           LevelInfo, Method);
    return true;
  }
  if (SimulationRef == nullptr || RegionRef == nullptr || NetworkRef == nullptr) {
    Report("Simulation, region or network not set!", LevelError, Method);
    return false;
  }

  // Attempts and successes of "Duplicate", "Dup_Process" and "PTS_Change".
  std::array<unsigned, 3> attempts{};
  std::array<unsigned, 3> successes{};
  bool allDone = true;
  for (const auto& entry : Instructions) {
    const SiteDuplicationInstruction& instruction = entry.second;
    bool done = false;
    // Stays 0 for Duplicate and for an unknown type; an unknown type leaves done false, so it
    // counts as a failed Duplicate attempt.
    std::size_t kind = 0;
    switch (instruction.Type) {
      case DuplicateSiteInstruction: done = ProcessInstructionToDuplicate(instruction); break;
      case DuplicateProcessInstruction:
        kind = 1;
        done = ProcessInstructionToDuplicateProcess(instruction);
        break;
      case ChangeLinkInstruction:
        kind = 2;
        done = ProcessInstructionForPTSChange(instruction);
        break;
      default: break;
    }
    // Counted before the result is known, so a failure shows as an attempt without a success: "[3
    // (2), 0 (0), 0 (0)]" means the third duplicate failed.
    ++attempts[kind];
    if (!done) {
      allDone = false;
      // Later instructions are never tried, and changes already made to the region stay.
      break;
    }
    ++successes[kind];
  }

  const double elapsed = timer.GetElapsedMilliseconds();
  if (allDone) {
    Report(FormatString("Processing success. Elapsed time %.5fms. [%u (%u), %u (%u), %u (%u)]",
                        elapsed, attempts[0], successes[0], attempts[1], successes[1], attempts[2],
                        successes[2]),
           LevelInfo, Method);
  } else {
    Report(FormatString("Processing failed! Elapsed time %.5fms. [%u (%u), %u (%u), %u (%u)]",
                        elapsed, attempts[0], successes[0], attempts[1], successes[1], attempts[2],
                        successes[2]),
           LevelError, Method);
  }
  return allDone;
}

bool SiteDuplicator::ProcessInstructionToDuplicate(const SiteDuplicationInstruction& instruction) {
  static constexpr char Method[] = "ProcessInstructionToDuplicate";
  // An invalid instruction or a missing reference fails without a message of its own; DoProcessing
  // then reports the overall failure.
  if (!instruction.IsValid() || RegionRef == nullptr || NetworkRef == nullptr ||
      SimulationRef == nullptr) {
    return false;
  }
  // Column3 holds the new site's id and Column2 the id of the site that is copied.
  const auto newID = static_cast<std::uint16_t>(instruction.Column3);
  const auto sourceID = static_cast<std::uint16_t>(instruction.Column2);
  // Reports at error level and yields false, so each check below is a single return.
  const auto fail = [&](const std::string& message) {
    Report(message, LevelError, Method);
    return false;
  };

  // Column6 is 0 when its cell was NA, and node 0 is then looked up like any other id.
  const StrongPtr<NetworkNode> node = NetworkRef->Nodes.FindObject(instruction.Column6).Lock();
  if (!node) {
    return fail(FormatString("New site %u, Could not find network node '%llu'!", Narrow(newID),
                             Wide(instruction.Column6)));
  }
  const WeakPtr<Site> found = RegionRef->FindObject(SiteKey(sourceID));
  if (found.Expired()) {
    return fail(FormatString("New site %u, Pointer to site %u has expired!", Narrow(newID),
                             Narrow(sourceID)));
  }
  // The pointer can still fail to lock after the expiry check, so both cases get their own
  // message.
  const StrongPtr<Site> source = found.Lock();
  if (!source) {
    return fail(FormatString("New site %u, failed to obtain pointer to site %u!", Narrow(newID),
                             Narrow(sourceID)));
  }

  // Until the region takes it, the new site is owned here and is freed on every early return.
  std::unique_ptr<Site> site;
  try {
    site = std::make_unique<Site>();
  } catch (const std::bad_alloc&) {
    // Allocation failure is reported and returned as false rather than thrown.
    return fail(FormatString("New site %u, Failed to allocate memory!", Narrow(newID)));
  }
  // Example: name "Depot" and new id 12 give "Depot_12", used as both Key and Description.
  const std::string name = FormatString("%s_%d", instruction.Name.c_str(), static_cast<int>(newID));
  // Copied first, so the fields set next replace the copied values.
  site->CopyFrom(source.Get());
  site->Key = name;
  site->Description = name;
  site->NodeID = instruction.Column6;
  site->SetPoint(node->GetPoint());

  // Shifted before the new id is set; a failure here leaves the source site untouched.
  if (!site->ShiftToStart(instruction.Start)) {
    return fail(FormatString("New site %u, Failed to move site %u to start '%s'!", Narrow(newID),
                             Narrow(sourceID), instruction.Start.c_str()));
  }
  // False only for a site without processes, whose own key is renewed all the same.
  static_cast<void>(site->SetSiteID(newID));

  // Read after the shift, so it is the new site's period that is checked.
  const TimeWindow& window = site->Period.Window;
  const TimeWindow& simulation = SimulationRef->Period.Window;
  // This case gets its own message; LiesWithin below would refuse it as well.
  if (window.End > simulation.End) {
    return fail(FormatString("Cannot add new site %u - end '%s' exceeds simulation end '%s'!",
                             Narrow(newID), window.GetEndString().c_str(),
                             simulation.GetEndString().c_str()));
  }
  // Also catches a start before the simulation start and a different base year.
  if (!LiesWithin(window, simulation)) {
    return fail(FormatString(
        "Cannot add new site %u - period ['%s'-'%s'] lies outside simulation period ['%s'-'%s']!",
        Narrow(newID), window.GetStartString().c_str(), window.GetEndString().c_str(),
        simulation.GetStartString().c_str(), simulation.GetEndString().c_str()));
  }

  // Ownership passes to the region only after every check has passed.
  if (!RegionRef->AddObject(site.release())) {
    return fail(FormatString("New site %u, Failed to add new site to region!", Narrow(newID)));
  }
  Report(FormatString("Added new site %u to region!", Narrow(newID)), LevelInfo, Method);
  return true;
}

bool SiteDuplicator::ProcessInstructionToDuplicateProcess(
    const SiteDuplicationInstruction& instruction) {
  static constexpr char Method[] = "ProcessInstructionToDuplicateProcess";
  // Unlike the other two handlers, this one needs no network.
  if (!instruction.IsValid() || RegionRef == nullptr || SimulationRef == nullptr) return false;
  // Column2 is the site, Column7 the process that is copied and Column9 the new process id.
  const auto siteID = static_cast<std::uint16_t>(instruction.Column2);
  const auto sourceID = static_cast<std::uint16_t>(instruction.Column7);
  const auto targetID = static_cast<std::uint16_t>(instruction.Column9);
  const auto fail = [&](const std::string& message) {
    Report(message, LevelError, Method);
    return false;
  };

  const TimeWindow& simulation = SimulationRef->Period.Window;
  // The target lookup serves only to refuse a target id that is already in use.
  const RegionObjectPointers sourceObjects =
      RegionRef->FindProcessObjects(siteID, sourceID, simulation);
  const RegionObjectPointers targetObjects =
      RegionRef->FindProcessObjects(siteID, targetID, simulation);
  if (sourceObjects.SiteObject.Expired()) {
    return fail(FormatString("Cannot duplicate process %u for site %u, as site %u does not exist!",
                             Narrow(sourceID), Narrow(siteID), Narrow(siteID)));
  }
  if (sourceObjects.ProcessObject.Expired()) {
    return fail(
        FormatString("Cannot duplicate process %u for site %u, as process %u does not exist!",
                     Narrow(sourceID), Narrow(siteID), Narrow(sourceID)));
  }
  // Example: target 3 is refused when the site already has a process 3.
  if (!targetObjects.ProcessObject.Expired()) {
    return fail(
        FormatString("Cannot duplicate process %u for site %u as target process %u, as "
                     "a process with that ID already exists!",
                     Narrow(sourceID), Narrow(siteID), Narrow(targetID)));
  }

  // The site itself is needed twice: its window bounds the new process, and it takes ownership of
  // the process.
  const WeakPtr<Site> foundSite = RegionRef->FindObject(SiteKey(siteID));
  if (foundSite.Expired()) {
    return fail(FormatString("Pointer to site %u has expired!", Narrow(siteID)));
  }
  const StrongPtr<Site> site = foundSite.Lock();
  if (!site) return fail(FormatString("Could not obtain pointer to site %u!", Narrow(siteID)));
  const WeakPtr<Process> foundProcess = sourceObjects.ProcessObject;
  if (foundProcess.Expired()) {
    return fail(FormatString("Pointer to process %u of site %u has expired!", Narrow(sourceID),
                             Narrow(siteID)));
  }
  const StrongPtr<Process> source = foundProcess.Lock();
  if (!source) {
    return fail(FormatString("Could not obtain pointer to process %u of site %u!", Narrow(sourceID),
                             Narrow(siteID)));
  }

  std::unique_ptr<Process> process;
  try {
    process = std::make_unique<Process>();
  } catch (const std::bad_alloc&) {
    return fail(FormatString("Site %u, Failed to allocate memory for process %u!", Narrow(siteID),
                             Narrow(targetID)));
  }
  // Same order as for a site: copy, shift to the start, then the new id.
  process->CopyFrom(source.Get());
  if (!process->ShiftToStart(instruction.Start)) {
    return fail(FormatString("Site %u, Failed to move process %u to start '%s'!", Narrow(siteID),
                             Narrow(sourceID), instruction.Start.c_str()));
  }
  // Renews the process key and moves every phase (and its states) to its new key.
  static_cast<void>(process->SetProcessID(targetID));

  const TimeWindow& window = process->Period.Window;
  // The end is checked against the simulation, but the whole period against the site's own window.
  if (window.End > simulation.End) {
    return fail(
        FormatString("Cannot add new process %u to site %u - end '%s' exceeds simulation end '%s'!",
                     Narrow(targetID), Narrow(siteID), window.GetEndString().c_str(),
                     simulation.GetEndString().c_str()));
  }
  const TimeWindow& parent = site->Period.Window;
  if (!LiesWithin(window, parent)) {
    return fail(FormatString(
        "Cannot add new process %u to site %u - period ['%s'-'%s'] lies outside site period "
        "['%s'-'%s']!",
        Narrow(targetID), Narrow(siteID), window.GetStartString().c_str(),
        window.GetEndString().c_str(), parent.GetStartString().c_str(),
        parent.GetEndString().c_str()));
  }

  // The site, not the region, takes the new process.
  if (!site->AddObject(process.release())) {
    return fail(FormatString("Failed to add new process %u to site %u to region!", Narrow(targetID),
                             Narrow(siteID)));
  }
  Report(FormatString("Added new process %u to site %u!", Narrow(targetID), Narrow(siteID)),
         LevelInfo, Method);
  return true;
}

bool SiteDuplicator::ProcessInstructionForPTSChange(const SiteDuplicationInstruction& instruction) {
  static constexpr char Method[] = "ProcessInstructionForPTSChange";
  // SimulationRef is not needed here.
  if (!instruction.IsValid() || RegionRef == nullptr || NetworkRef == nullptr) return false;
  // Column3 is the site; Column7 and Column8 are the old A and B nodes, Column9 and Column10 the
  // new ones.
  const auto siteID = static_cast<std::uint16_t>(instruction.Column3);
  const std::uint64_t oldA = instruction.Column7;
  const std::uint64_t oldB = instruction.Column8;
  const std::uint64_t newA = instruction.Column9;
  const std::uint64_t newB = instruction.Column10;

  // A cell that was NA leaves its id 0, which must then exist as node 0 to pass.
  const auto missing = [&](std::uint64_t id) { return NetworkRef->Nodes.FindObject(id).Expired(); };
  std::string nodeMessage;
  // Only the first missing node is reported, checked in the order old A, old B, new A, new B.
  if (missing(oldA)) {
    nodeMessage =
        FormatString("Site %u, Failed to find old link A node %llu!", Narrow(siteID), Wide(oldA));
  } else if (missing(oldB)) {
    nodeMessage =
        FormatString("Site %u, Failed to find old link B node %llu!", Narrow(siteID), Wide(oldB));
  } else if (missing(newA)) {
    nodeMessage =
        FormatString("Site %u, Failed to find new link A node %llu!", Narrow(siteID), Wide(newA));
  } else if (missing(newB)) {
    nodeMessage =
        FormatString("Site %u, Failed to find new link B node %llu!", Narrow(siteID), Wide(newB));
  }
  if (!nodeMessage.empty()) {
    Report(nodeMessage, LevelError, Method);
    return false;
  }

  const WeakPtr<Site> found = RegionRef->FindObject(SiteKey(siteID));
  if (found.Expired()) {
    Report(FormatString("Failed to find site %u when changing PTS state (%llu_%llu)->(%llu_%llu)!",
                        Narrow(siteID), Wide(oldA), Wide(oldB), Wide(newA), Wide(newB)),
           LevelError, Method);
    return false;
  }
  const StrongPtr<Site> site = found.Lock();
  if (!site) {
    Report(
        FormatString(
            "Failed to obtain pointer to site %u when changing PTS state (%llu_%llu)->(%llu_%llu)!",
            Narrow(siteID), Wide(oldA), Wide(oldB), Wide(newA), Wide(newB)),
        LevelError, Method);
    return false;
  }

  // Yields the number of partial traffic states moved to the new node pair.
  const std::uint32_t changed = site->ChangeLinkKey(oldA, oldB, newA, newB);
  // A link without states on this site therefore does not stop the instructions after it.
  if (changed == 0) {
    // Reported, but the instruction still counts as done.
    Report(FormatString("Site %u, Failed to change any PTS states (%llu_%llu)->(%llu_%llu)!",
                        Narrow(siteID), Wide(oldA), Wide(oldB), Wide(newA), Wide(newB)),
           LevelError, Method);
    return true;
  }
  // The count goes through an int to match %d.
  Report(FormatString("Site %u, successfully changed %d PTS states! (%llu_%llu)->(%llu_%llu)",
                      Narrow(siteID), static_cast<int>(changed), Wide(oldA), Wide(oldB), Wide(newA),
                      Wide(newB)),
         LevelInfo, Method);
  return true;
}
