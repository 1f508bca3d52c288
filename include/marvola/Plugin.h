// Plugin: the base of everything the framework loads, with the metadata the host reads.
// The category constants are defined here with internal linkage, so every library that
// includes this header holds its own copies, built when the library is loaded.
#ifndef MARVOLA_PLUGIN_H
#define MARVOLA_PLUGIN_H

#include <marvola/WithDependency.h>
#include <marvola/WithParameter.h>

#include <string>

namespace mvl {

static const std::string ALGORITHM_CATEGORY = "Algorithm";
static const std::string PROPERTY_ALGORITHM_CATEGORY = "Property";
static const std::string BOOLEAN_ALGORITHM_CATEGORY = "Selection";
static const std::string COLOR_ALGORITHM_CATEGORY = "Coloring";
static const std::string DOUBLE_ALGORITHM_CATEGORY = "Measure";
static const std::string INTEGER_ALGORITHM_CATEGORY = "Measure";
static const std::string LAYOUT_ALGORITHM_CATEGORY = "Layout";
static const std::string SIZE_ALGORITHM_CATEGORY = "Resizing";
static const std::string STRING_ALGORITHM_CATEGORY = "Labeling";
static const std::string IMPORT_CATEGORY = "Import";
static const std::string EXPORT_CATEGORY = "Export";

class Plugin : public WithParameter, public WithDependency {
 public:
  virtual ~Plugin();
  virtual std::string icon() const = 0;
  virtual std::string category() const = 0;
  virtual std::string name() const = 0;
  virtual std::string group() const = 0;
  virtual std::string author() const = 0;
  virtual std::string date() const = 0;
  virtual std::string info() const = 0;
  virtual std::string release() const = 0;
  virtual std::string marvolaRelease() const = 0;
  // The leading number of release() ("1.0" gives 1), and the one after its first dot.
  virtual std::string major() const;
  virtual std::string minor() const;
  // The same of marvolaRelease().
  virtual std::string marvolaMajor() const;
  virtual std::string marvolaMinor() const;
  // 0: plugins of this framework carry no numeric id of their own.
  virtual int id() const;
  // "C++".
  virtual std::string programmingLanguage() const;
};

}  // namespace mvl

#endif
