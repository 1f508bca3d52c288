// What the framework hands a plugin when it makes one; each kind of plugin has its own.
#ifndef MARVOLA_PLUGINCONTEXT_H
#define MARVOLA_PLUGINCONTEXT_H

namespace mvl {

class PluginContext {
 public:
  PluginContext() = default;
  PluginContext(const PluginContext&) = default;
  PluginContext& operator=(const PluginContext&) = default;
  virtual ~PluginContext();
};

}  // namespace mvl

#endif
