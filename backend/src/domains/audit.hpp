// The audit log: who did what to which record, stamped with the request's time.
#pragma once
#include <string>

#include "server/context.hpp"

void audit(Ctx& c, const std::string& action, const std::string& type, const std::string& id);
