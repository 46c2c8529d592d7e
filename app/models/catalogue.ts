/** The organisation's menu: categories, articles, option groups and per-store exceptions. */

export type MediaType = "IMAGE" | "VIDEO";

export interface ModifierOption {
  id: string;
  name: string;
  priceAdjustment: number;
  imageUrl: string | null;
  availableForDelivery: boolean;
  isAvailable: boolean;
  sortOrder: number;
}

export interface ModifierGroup {
  id: string;
  name: string;
  required: boolean;
  multiSelect: boolean;
  maxPerOption: number | null;
  options: ModifierOption[];
  /** The articles the group is assigned to (list of groups only). */
  items?: { menuItemId: string; menuItem: { name: string } }[];
}

export interface ModifierAssignment {
  modifierGroup: ModifierGroup;
  sortOrder: number;
}

export interface MenuItem {
  id: string;
  name: string;
  description?: string;
  price: number;
  /** Packaging price of one unit; absent = 0. */
  packagingPrice?: number;
  /** Absent = true. */
  isDeliverable?: boolean;
  mediaUrl?: string;
  mediaType?: MediaType;
  isAvailable: boolean;
  /** Absent = none. */
  modifiers?: ModifierAssignment[];
}

export interface Category {
  id: string;
  name: string;
  imageUrl?: string;
  sortOrder: number;
  isVisible: boolean;
  items: MenuItem[];
}

export interface StoreMenuOverride {
  storeId: string;
  price?: number | null;
  isAvailable?: boolean | null;
}

// Write bodies: keys in the order they are sent. Optional keys are left out of the JSON.

export interface CategoryCreateBody {
  name: string;
  imageUrl?: string;
  sortOrder: number;
}

export interface CategoryUpdateBody {
  name: string;
  imageUrl?: string;
  sortOrder: number;
  isVisible: boolean;
}

export interface MenuItemCreateBody {
  categoryId: string;
  name: string;
  description?: string;
  price: number | null;
  packagingPrice: number | null;
  isDeliverable: boolean;
  mediaUrl?: string;
  mediaType?: "IMAGE";
}

export interface MenuItemUpdateBody {
  categoryId: string;
  name: string;
  description: string;
  price: number | null;
  packagingPrice: number | null;
  isDeliverable: boolean;
  mediaUrl?: string;
  mediaType: "IMAGE" | null;
  isAvailable: boolean;
}

export interface ModifierGroupBody {
  name: string;
  required: boolean;
  multiSelect: boolean;
  maxPerOption: number | null;
}

export interface ModifierOptionAddBody {
  name: string;
  priceAdjustment: number | null;
  imageUrl: string | null;
  availableForDelivery: boolean;
}

export interface ModifierOptionUpdateBody {
  availableForDelivery: boolean;
}

export interface ModifierAssignBody {
  modifierGroupId: string;
}

export interface StoreMenuOverrideBody {
  price: number | null;
  isAvailable: boolean | null;
}

/** The back-end's signed upload to the media host. */
export interface PresignedUpload {
  uploadUrl: string;
  apiKey: string;
  timestamp: number | string;
  signature: string;
  folder: string;
  publicId: string;
  publicUrl: string;
}

/** The cost of one article in one store. */
export interface MenuItemCost {
  hasRecipe: boolean;
  complete: boolean;
  missingIngredients: string[];
  costPrice: number;
  suggestedPrice: number | null;
  targetFoodCostRatio: number;
}
