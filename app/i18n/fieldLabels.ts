/**
 * The back-end names the field it refuses by its key ("Valeur invalide pour partySize"): a person
 * reads the field's French label instead, and a key without a label is left out of the sentence.
 * Every refusal text the client hands on passes through `readableRefusal`.
 */

export const FIELD_LABELS: Readonly<Record<string, string>> = {
  amount: "Montant",
  categoryId: "Catégorie",
  closingCash: "Espèces comptées",
  currentPassword: "Mot de passe actuel",
  customerName: "Nom du client",
  customerPhone: "Téléphone du client",
  date: "Date",
  defaultText: "Texte par défaut",
  deliveryAddress: "Adresse de livraison",
  deliveryFee: "Frais de livraison",
  description: "Description",
  deviceId: "Caisse",
  email: "E-mail",
  emoji: "Emoji",
  expectedDurationMinutes: "Temps de jeu prévu",
  fullName: "Nom complet",
  hours: "Heures",
  imageUrl: "Image",
  ingredientId: "Ingrédient",
  items: "Articles",
  maxPerOption: "Qté max par option",
  mediaUrl: "Média",
  message: "Message",
  name: "Nom",
  newPassword: "Nouveau mot de passe",
  newPinCode: "Nouveau code PIN",
  note: "Note",
  notes: "Notes",
  openingCash: "Fond de caisse",
  orderId: "Commande",
  organization: "Organisation",
  packagingPrice: "Prix d'emballage",
  partySize: "Nombre de personnes",
  password: "Mot de passe",
  paymentMethod: "Mode de paiement",
  payments: "Paiements",
  phone: "Téléphone",
  pinCode: "Code PIN",
  points: "Points",
  price: "Prix",
  priceAdjustment: "Supplément prix",
  quantity: "Quantité",
  reason: "Motif",
  reservedFor: "Date et heure",
  restaurantName: "Nom du restaurant",
  role: "Rôle",
  shiftId: "Période de travail",
  slug: "Code organisation",
  sortOrder: "Ordre",
  status: "Statut",
  storeId: "Magasin",
  storeName: "Nom du magasin",
  subtotal: "Sous-total",
  supplierId: "Fournisseur",
  tiers: "Paliers de prix",
  total: "Total",
  type: "Type",
  unit: "Unité",
  unitCost: "Coût unitaire",
};

/** The refusals that end with a key, and the sentence without one. */
const KEYED: readonly { pattern: RegExp; bare: string }[] = [
  { pattern: /^(Champ requis : )([\w.-]+)$/u, bare: "Champ requis manquant" },
  { pattern: /^(Valeur invalide pour )([\w.-]+)$/u, bare: "Valeur invalide" },
  { pattern: /^(Type invalide pour )([\w.-]+)( : .+ attendu)$/u, bare: "Type de valeur invalide" },
  { pattern: /^(Texte trop long : )([\w.-]+)$/u, bare: "Texte trop long" },
  { pattern: /^(Date invalide : )([\w.-]+)$/u, bare: "Date invalide" },
  { pattern: /^(Paramètre requis : )([\w.-]+)$/u, bare: "Paramètre manquant" },
  { pattern: /^(Paramètre invalide : )([\w.-]+)$/u, bare: "Paramètre invalide" },
];

/** The refusal with the key it names put as its field's label (in « »), or left out. */
export function readableRefusal(text: string): string {
  const trimmed = text.trim();
  for (const { pattern, bare } of KEYED) {
    const m = pattern.exec(trimmed);
    if (!m) continue;
    const label = FIELD_LABELS[m[2] as string];
    return label ? `${m[1]}« ${label} »${m[3] ?? ""}` : bare;
  }
  return text;
}
