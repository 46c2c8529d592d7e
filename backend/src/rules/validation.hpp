// Pure checks of e-mail, password, PIN, slug, colour, time of day and host names.
#pragma once
#include <string>

bool validEmail(const std::string& s);
bool strongPassword(const std::string& s);
bool validPin(const std::string& s);
bool validSlug(const std::string& s);
bool validColour(const std::string& s);
bool validHHmm(const std::string& s);
bool validDomain(const std::string& s);
