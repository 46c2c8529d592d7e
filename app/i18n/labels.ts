/** The French labels and icons of the records' enumerations, as every screen shows them. */
import type { OrderStatus, OrderType, PaymentMethod, PaymentStatus } from "@/models/sale";
import type { CashMovementType } from "@/models/shift";
import type { ReservationStatus } from "@/models/tables";

export const ORDER_TYPE_LABELS: Record<OrderType, string> = {
  ON_SITE: "Sur place",
  TAKEAWAY: "À emporter",
  DELIVERY: "Livraison",
};

export const ORDER_STATUS_LABELS: Record<OrderStatus, string> = {
  PENDING: "En attente",
  DELIVERED: "Livrée",
  CANCELLED: "Annulée",
};

export const PAYMENT_STATUS_LABELS: Record<PaymentStatus, string> = {
  PAID: "Payé",
  UNPAID: "Non payé",
};

export const PAYMENT_METHOD_LABELS: Record<PaymentMethod, string> = {
  CASH: "Espèces",
  MVOLA: "MVola",
  ORANGE_MONEY: "Orange Money",
  CARD: "Carte",
};

export const PAYMENT_METHOD_ICONS: Record<PaymentMethod, string> = {
  CASH: "💵",
  MVOLA: "📱",
  ORANGE_MONEY: "🟠",
  CARD: "💳",
};

export const CASH_MOVEMENT_LABELS: Record<CashMovementType, string> = {
  IN: "↓ Entrée",
  OUT: "↑ Sortie",
};

export const RESERVATION_STATUS_LABELS: Record<ReservationStatus, string> = {
  PENDING: "À venir",
  ARRIVED: "Arrivé(e)",
  CANCELLED: "Annulée",
  NO_SHOW: "Absent(e)",
};
