#pragma once

// Applies the site-duplication table to the region right after it has been
// loaded: new sites copied from existing ones, processes copied within a
// site, and partial traffic states moved from one link to another.
//
//   SiteDuplicator duplicator(&simulation, &region, &network, path);
//   duplicator.SetHandler(&PrintMessages);
//   duplicator.ReadFromCSV();       // its result is not needed
//   return duplicator.DoProcessing();

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "core/ErrorManager.h"
#include "core/FileParser.h"
#include "core/StringConstants.h"
#include "region/SiteDuplicationInstruction.h"

class Network;
class Region;
class Simulation;

class SiteDuplicator : public ErrorManager {
 public:
  // Instructions in key order; instructions with equal keys in file order.
  using InstructionMap =
      std::multimap<SiteDuplicationInstruction::KeyType, SiteDuplicationInstruction>;

  SiteDuplicator() = default;
  SiteDuplicator(Simulation* simulation, Region* region, Network* network, std::string path)
      : SimulationRef(simulation),
        RegionRef(region),
        NetworkRef(network),
        FilePath(std::move(path)) {}

  // Reads FilePath into Instructions (emptied first). Lines with an unknown
  // instruction, or with an id that cannot be one, are skipped with a
  // warning; incomplete instructions are skipped silently. False after a
  // file, header or line error (the instructions read before it stay).
  bool ReadFromCSV();
  // Diagnostic hook; no effect.
  void PrintInstruction(const SiteDuplicationInstruction& instruction) const;
  // Applies the instructions in key order and stops at the first that
  // fails; the region keeps every change made before it. True when every
  // instruction succeeded, or when there is none.
  bool DoProcessing();

  // Each applies one instruction of its type; false at once, without a
  // message, for an instruction that is not valid.
  bool ProcessInstructionToDuplicate(const SiteDuplicationInstruction& instruction);
  bool ProcessInstructionToDuplicateProcess(const SiteDuplicationInstruction& instruction);
  bool ProcessInstructionForPTSChange(const SiteDuplicationInstruction& instruction);

  Simulation* SimulationRef = nullptr;
  Region* RegionRef = nullptr;
  Network* NetworkRef = nullptr;
  std::string FilePath = UndefinedString;
  InstructionMap Instructions;

 private:
  // One data line of ten fields; false when the line is skipped.
  bool ReadInstruction(const FileParser& parser, std::uint32_t line,
                       SiteDuplicationInstruction& instruction);
  void Report(const std::string& message, MessageLevel level, const char* method);
};
