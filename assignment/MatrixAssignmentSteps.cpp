/*
 * Holds the demand side shared by the matrix actions. The constructor lends the entry's handler to
 * the matrix. LoadDemand fills the matrix according to the data type, and PrepareDemand tags and
 * scales it before an assignment is built.
 */
#include "assignment/MatrixAssignmentSteps.h"

#include <cstdint>
#include <vector>

#include "network/Network.h"

MatrixAssignmentSteps::MatrixAssignmentSteps(BaseTrafficEntry& entry, Network* network)
    : m_entry(entry), m_network(network) {
  if (entry.Handler != nullptr) m_matrix.SetHandler(entry.Handler);
}

bool MatrixAssignmentSteps::LoadDemand(const std::string& inputPath) {
  switch (m_entry.In_Data_Type) {
    case DataTypeJSON: return m_matrix.ReadFromFile(inputPath);
    case DataTypeBIN: {
      std::vector<std::uint64_t> centroids;
      // The zones are set from the centroid keys before the binary cells are read. A null network,
      // or one with no centroids, fails the load.
      if (m_network == nullptr || m_network->Nodes.GetCentroidKeys(centroids) == 0) return false;
      return m_matrix.SetZones(centroids) && m_matrix.ReadFromBinaryFile(inputPath);
    }
    case DataTypeCSV: return m_matrix.ReadFromCSV(inputPath);
    default: return false;
  }
}

void MatrixAssignmentSteps::PrepareDemand(const std::string& fleet, double pcuValue,
                                          double scaleFactor) {
  m_matrix.Key = fleet;
  m_matrix.PCU_Value = pcuValue;
  // For example, cells of 10 and 4 with a scaleFactor of 2 become 20 and 8.
  for (double& cell : m_matrix.Cells) cell *= scaleFactor;
}
