#pragma once

#include <stdexcept>
#include <string>

// An embedded resource that is not in the program (a broken build).
class MissingResourceError : public std::runtime_error {
  public:
    explicit MissingResourceError(const std::string& name)
        : std::runtime_error("embedded resource \"" + name + "\" is missing from the program") {}
};
