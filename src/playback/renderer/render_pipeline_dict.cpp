/*
 * Keeps shared ownership of pipelines in a map and hands out plain pointers to them.
 */
#include "playback/renderer/render_pipeline_dict.h"

#include "platform/base/log.h"

bool RenderPipelineDict::add_pipeline(std::shared_ptr<pelmo::GpuPipeline> state,
                                           const std::string& name) {
  if (!state) {
    pelmo::log_line("DEV ? : Invalid pipeline : " + name);
    return false;
  }
  // A pipeline already stored under this name is replaced.
  data[name] = std::move(state);
  return true;
}

pelmo::GpuPipeline* RenderPipelineDict::get_pipeline(const std::string& name) const {
  const auto it = data.find(name);
  if (it == data.end()) {
    pelmo::log_line("DEV ? : Fail to find pipeline : '" + name + "'");
    return nullptr;
  }
  // Borrowed: replacing the entry may free the pipeline.
  return it->second.get();
}
