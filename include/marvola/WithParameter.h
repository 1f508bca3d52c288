// Declared parameters of a plugin: what the host asks the user for, with which default
// and which help text. Declarations keep their order; a name is declared once (a second
// declaration of the same name is ignored).
#ifndef MARVOLA_WITHPARAMETER_H
#define MARVOLA_WITHPARAMETER_H

#include <string>
#include <typeinfo>
#include <vector>

// The help document of a parameter whose value is a property: head, one sentence, tail.
// Written as literals so that the whole document is one fixed string.
#define MVL_PROPERTY_PARAMETER_HELP_HEAD                                                                    \
  "<!DOCTYPE html><html><head><style type=\"text/css\">"                                                    \
  ".body { font-family: \"Segoe UI\", Candara, \"Bitstream Vera Sans\", \"DejaVu Sans\", \"Bitstream Vera " \
  "Sans\", \"Trebuchet MS\", Verdana, \"Verdana Ref\", sans-serif; }"                                       \
  "    "                                                                                                    \
  ".paramtable { width: 100%; border: 0px; border-bottom: 1px solid #C9C9C9; padding: 5px; }"               \
  "    "                                                                                                    \
  ".help { font-style: italic; font-size: 90%; }"                                                           \
  "</style></head><body>"                                                                                   \
  "<table border=\"0\" class=\"paramtable\"><tr><td><b>type</b><td>PropertyInterface*</td></tr></table>"    \
  "<p class=\"help\">"
#define MVL_PARAMETER_HELP_TAIL "</p></body></html>"

namespace mvl {

enum ParameterDirection : int { IN_PARAM = 0, OUT_PARAM = 1, INOUT_PARAM = 2 };

class ParameterDescription {
 public:
  ParameterDescription(const std::string& parameterName, const std::string& typeName, const std::string& helpText,
                       const std::string& defaultText, bool isMandatory, ParameterDirection parameterDirection)
      : name(parameterName),
        type(typeName),
        help(helpText),
        defaultValue(defaultText),
        mandatory(isMandatory),
        direction(parameterDirection) {}

  const std::string& getName() const { return name; }
  const std::string& getTypeName() const { return type; }
  const std::string& getHelp() const { return help; }
  const std::string& getDefaultValue() const { return defaultValue; }
  bool isMandatory() const { return mandatory; }
  ParameterDirection getDirection() const { return direction; }
  void setDefaultValue(const std::string& value) { defaultValue = value; }
  void setDirection(ParameterDirection dir) { direction = dir; }

 private:
  std::string name;
  std::string type;
  std::string help;
  std::string defaultValue;
  bool mandatory;
  ParameterDirection direction;
};

class ParameterDescriptionList {
 public:
  // Appends a declaration whose type is the run-time type name of T; a name already
  // declared (compared byte for byte) leaves the list as it was, silently.
  template <typename T>
  void add(const std::string& parameterName, const std::string& help, const std::string& defaultValue,
           bool isMandatory = true, ParameterDirection direction = IN_PARAM);

  // The declaration of that name, or null.
  const ParameterDescription* find(const std::string& name) const;
  const std::vector<ParameterDescription>& getParameters() const { return parameters; }
  std::size_t size() const { return parameters.size(); }

 private:
  std::vector<ParameterDescription> parameters;
};

template <typename T>
void ParameterDescriptionList::add(const std::string& parameterName, const std::string& help,
                                   const std::string& defaultValue, bool isMandatory, ParameterDirection direction) {
  for (const ParameterDescription& declared : parameters)
    if (declared.getName() == parameterName) return;
  parameters.emplace_back(parameterName, typeid(T).name(), help, defaultValue, isMandatory, direction);
}

inline const ParameterDescription* ParameterDescriptionList::find(const std::string& name) const {
  for (const ParameterDescription& declared : parameters)
    if (declared.getName() == name) return &declared;
  return nullptr;
}

class WithParameter {
 public:
  const ParameterDescriptionList& getParameters() const { return parameters; }

  template <typename T>
  void addInParameter(const std::string& name, const std::string& help, const std::string& defaultValue,
                      bool isMandatory = true) {
    parameters.add<T>(name, help, defaultValue, isMandatory, IN_PARAM);
  }

 protected:
  ParameterDescriptionList parameters;
};

}  // namespace mvl

#endif
