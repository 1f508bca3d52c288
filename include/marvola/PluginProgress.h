// How a running plugin reports progress and learns whether to go on.
#ifndef MARVOLA_PLUGINPROGRESS_H
#define MARVOLA_PLUGINPROGRESS_H

#include <string>

namespace mvl {

enum ProgressState : int { MVL_CANCEL = 0, MVL_STOP = 1, MVL_CONTINUE = 2 };

class PluginProgress {
 public:
  PluginProgress() = default;
  PluginProgress(const PluginProgress&) = default;
  PluginProgress& operator=(const PluginProgress&) = default;
  virtual ~PluginProgress();
  // `step` of `maxStep` done; the answer tells the plugin whether to go on.
  virtual ProgressState progress(int step, int maxStep) = 0;
  virtual void setComment(const std::string& comment) = 0;
};

}  // namespace mvl

#endif
