#pragma once
#include <string>

#include "server/reply.hpp"
#include "store/db.hpp"

struct Ctx;

// A menu item of the caller's organisation (404 "Article introuvable" otherwise).
Row requireItem(Ctx& c, const std::string& id);

enum class MenuView { Full, Public, Store };

// The organisation's menu: Full (every category and item), Public (visible categories with their available
// items, empty ones dropped) or Store (Full with that store's overrides laid over it).
Json buildMenu(Db& db, const std::string& orgId, MenuView view, const std::string& storeId);
