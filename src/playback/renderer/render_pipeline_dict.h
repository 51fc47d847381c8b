// Render pipelines by name.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/gpu/gpu_pipeline.h"

class RenderPipelineDict {
 public:
  // Stores a pipeline; a null one logs "DEV ? : Invalid pipeline : %@" and answers false.
  bool add_pipeline(std::shared_ptr<pelmo::GpuPipeline> state, const std::string& name);
  // The pipeline of that name; logs "DEV ? : Fail to find pipeline : '%@'" and answers null
  // when there is none.
  pelmo::GpuPipeline* get_pipeline(const std::string& name) const;
  size_t size() const { return data.size(); }

  std::map<std::string, std::shared_ptr<pelmo::GpuPipeline>> data;
};
