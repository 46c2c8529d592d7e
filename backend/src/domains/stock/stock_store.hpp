// The stock domain's shared records: ingredients and suppliers looked up, quantities read in a unit, levels and
// the one writer of stock movements. Other domains reach the stock tables only through these functions.
#pragma once
#include <optional>
#include <string>

#include "server/context.hpp"

// An ingredient / a supplier of the caller's organisation (404 otherwise).
Row requireIngredient(Ctx& c, const std::string& id);
Row requireSupplier(Ctx& c, const std::string& id);
// A finite number > 0 ("Quantité invalide" otherwise).
double positive(const Body& b, const char* key);
// The factor of a unit of the ingredient's family ("Unité incompatible avec l'ingrédient" otherwise).
double factorOf(const Row& ingredient, const std::string& unit);
double baseOf(const std::string& family, double qty, const std::string& unit);

// A quantity typed in a unit: the number under `key` (> 0, or >= 0 when allowZero), "unit", and its base amount.
struct Quantity {
  double value = 0;
  std::string unit;
  double base = 0;
};
Quantity readQuantity(const Body& b, const char* key, const Row& ingredient, bool allowZero = false);

struct Level {
  double quantity = 0, threshold = 0;
  std::optional<double> unitCost;
};
Level levelOf(Ctx& c, const std::string& storeId, const std::string& ingId);

// Records a movement and moves the store's level by `base`; answers the movement id.
std::string addMovement(Ctx& c, const std::string& storeId, const std::string& ingId, const std::string& type,
                        std::optional<double> qty, std::optional<std::string> unit, double base,
                        std::optional<double> cost, std::optional<std::string> supplierName,
                        std::optional<std::string> note, std::optional<std::string> orderId = std::nullopt);
Json movementJson(const Row& m);
Json movementOut(Ctx& c, const std::string& id);

// The store and ingredient of a stock write (404 / 403).
struct StockIn {
  std::string storeId;
  Row ingredient;
};
StockIn readTarget(Ctx& c);
// An optional note; blank reads as none.
std::optional<std::string> readNote(const Body& b, const char* key = "note");

// Removals on behalf of the owners of what the stock rows point to (a deleted item, option or store).
void deleteRecipeLines(Db& db, const std::string& kind, const std::string& ownerId);
void deleteStoreLevels(Db& db, const std::string& storeId);
