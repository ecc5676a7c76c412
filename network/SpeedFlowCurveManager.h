#pragma once

// The speed-flow curves of the network by key (natural order, so keys that
// differ only in case are the same key), their table and the built-in COBA
// road types.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ErrorManager.h"
#include "core/ModelObjectManager.h"
#include "core/StringUtils.h"
#include "network/SpeedFlowCurve.h"

// A new curve of the class named "COBASimpleSpeed", "BPRFunction" or
// "CentroidFunction" (natural comparison), in its default state; nothing
// for any other name.
struct SpeedFlowManagerAllocationFunction {
  std::unique_ptr<SpeedFlowCurve> operator()(const std::string& typeName) const;
};

using SpeedFlowCurveManagerBase =
    ModelObjectManager<std::string, SpeedFlowCurve, SpeedFlowManagerAllocationFunction,
                       StringNaturalSortCriterion>;

// The reader of a curve manager file; it adds nothing to the manager reader.
template <class M>
class SpeedFlowCurveManagerJSONHandler : public ManagerBaseReaderHandler<M> {
 public:
  explicit SpeedFlowCurveManagerJSONHandler(M* manager = nullptr)
      : ManagerBaseReaderHandler<M>(manager) {}
};

class SpeedFlowCurveManager : public SpeedFlowCurveManagerBase, public ErrorManager {
 public:
  // The number of built-in curves: 30 COBA road types and the centroid curve.
  static constexpr std::size_t DefaultCurveCount = 31;

  SpeedFlowCurveManager() = default;
  ~SpeedFlowCurveManager() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "SpeedFlowCurveManager"; }
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;

  // Adds the 30 built-in COBA road types and the centroid curve "CENT";
  // true when the manager then holds exactly 31 curves.
  virtual bool CreateDefaultCurves();

  // Loads the curve table: a header, then lines of a keyword ("COBA", "BPR",
  // "CENT") and the 14 curve fields. Emptied first and after a failure.
  [[nodiscard]] bool ReadFromCSV(const std::string& path);
};
