// The pipeline's messages name the command's options ("--type", "(--part1)"); the same
// choices are keyword arguments in Python, and a message raised there names those
// instead: "--type" is "types=", "--node-attr w=first" is `node_attrs={"w": "first"}`,
// "--aggregate mean" is `aggregate="mean"`.
#ifndef DYADFORM_PYTHON_KEYWORDS_H
#define DYADFORM_PYTHON_KEYWORDS_H

#include <string>

namespace dyadform::python {

// `message` with every option of the command the module takes as a keyword named as
// that keyword; the rest of the message as it was.
std::string withKeywords(const std::string& message);

}  // namespace dyadform::python

#endif
