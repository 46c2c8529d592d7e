/**
 * The two tickets of an order (customer receipt and kitchen ticket) as ESC/POS byte streams for a
 * 48-column thermal printer on code page 850, and as 32-column plain text for the share sheet.
 *
 * Everything here is a pure function of the order and the options, except the logo decode
 * (`buildLogoRasterBytes`), which needs the web view's image decoder and drawing surface; its pixel
 * packing (`packLogoRaster`) is pure.
 */
import type { Order, Payment } from "@/models/sale";
import { brandName } from "@/utils/brand";

export type TicketBytes = number[];

export const ESCPOS_INIT: readonly number[] = [0x1b, 0x40];
export const ESCPOS_SETUP: readonly number[] = [0x1c, 0x2e, 0x1b, 0x74, 0x02, 0x1d, 0x62, 0x01];
export const ESCPOS_ALIGN_LEFT: readonly number[] = [0x1b, 0x61, 0x00];
export const ESCPOS_ALIGN_CENTER: readonly number[] = [0x1b, 0x61, 0x01];
export const ESCPOS_BOLD_ON: readonly number[] = [0x1b, 0x45, 0x01];
export const ESCPOS_BOLD_OFF: readonly number[] = [0x1b, 0x45, 0x00];
export const ESCPOS_SIZE_NORMAL: readonly number[] = [0x1b, 0x21, 0x00];
export const ESCPOS_SIZE_TALL: readonly number[] = [0x1b, 0x21, 0x10];
export const ESCPOS_SIZE_BIG: readonly number[] = [0x1b, 0x21, 0x30];
export const ESCPOS_CUT: readonly number[] = [0x1d, 0x56, 0x41, 0x10];
const LF = 0x0a;

export const TICKET_COLUMNS = 48;
export const TEXT_TICKET_COLUMNS = 32;
const RULE = "-".repeat(TICKET_COLUMNS);
const TEXT_RULE_DOUBLE = "=".repeat(TEXT_TICKET_COLUMNS);
const TEXT_RULE = "-".repeat(TEXT_TICKET_COLUMNS);

/** What the receipt needs besides the order, taken from the printer settings. */
export interface TicketOptions {
  /** Already defaulted to the brand name. */
  restaurantName: string;
  headerText: string;
  footerText: string;
  showQRCode: boolean;
  qrUrl: string;
  /** True when a logo is stored: the logo printed in front stands for the name. */
  hasLogo: boolean;
}

export const TICKET_ORDER_TYPE_LABELS: Record<string, string> = {
  DELIVERY: "Livraison",
  TAKEAWAY: "A emporter",
  ON_SITE: "Sur place",
};

export const TICKET_PAYMENT_LABELS: Record<string, string> = {
  CASH: "Especes",
  MVOLA: "MVola",
  ORANGE_MONEY: "Orange Money",
  CARD: "Carte bancaire",
};

/** The payment line's value of a deferred sale. */
export const TICKET_UNPAID_LABEL = "Non payé";

/** The placeholders the till stores when no name or phone was typed. */
const NAME_PLACEHOLDER = "Client";
const PHONE_PLACEHOLDER = "-";

/** Characters of code page 850 (and the euro of 858) that the printer has a byte for. */
export const TICKET_CHAR_MAP: Readonly<Record<string, number>> = {
  "\u00a0": 0x20,
  "\u202f": 0x20,
  "\u2009": 0x20,
  é: 0x82,
  â: 0x83,
  ä: 0x84,
  à: 0x85,
  ç: 0x87,
  ê: 0x88,
  ë: 0x89,
  è: 0x8a,
  ï: 0x8b,
  î: 0x8c,
  ô: 0x93,
  ö: 0x94,
  û: 0x96,
  ù: 0x97,
  ü: 0x81,
  ÿ: 0x98,
  Ç: 0x80,
  É: 0x90,
  È: 0xd4,
  Ê: 0xd2,
  Ë: 0xd3,
  À: 0xb7,
  Â: 0xb6,
  Î: 0xd7,
  Ï: 0xd8,
  Ô: 0xe2,
  Û: 0xea,
  Ù: 0xeb,
  Ü: 0x9a,
  "€": 0xd5,
};

const QUESTION_MARK = 0x3f;

/** True for the code points that would reach the printer as commands (all but LF). */
function isControl(code: number): boolean {
  return (code < 0x20 && code !== LF) || code === 0x7f;
}

function pushText(out: TicketBytes, text: string): void {
  for (const char of text) {
    const code = char.codePointAt(0) ?? QUESTION_MARK;
    if (code < 128) {
      // Names, notes and addresses come from outside: an ESC or GS in them must not cut the paper,
      // open the drawer or switch the code page.
      out.push(code === 0x09 ? 0x20 : isControl(code) ? QUESTION_MARK : code);
      continue;
    }
    const mapped = TICKET_CHAR_MAP[char];
    if (mapped !== undefined) {
      out.push(mapped);
      continue;
    }
    const base = char.normalize("NFD").charCodeAt(0);
    out.push(base < 128 && !isControl(base) ? base : QUESTION_MARK);
  }
}

/** The printer bytes of a text: ASCII as is, the mapped accents, else the base letter, else "?". */
export function encodeTicketText(text: string): TicketBytes {
  const out: TicketBytes = [];
  pushText(out, text);
  return out;
}

/** The bytes of a text followed by a line feed. */
export function ticketLine(text: string): TicketBytes {
  const out = encodeTicketText(text);
  out.push(LF);
  return out;
}

/** Left text and right text on one line of `width` characters; the left one is cut with "." when long. */
export function padColumns(left: string, right: string, width: number): string {
  const avail = width - right.length;
  const head = left.length > avail ? `${left.slice(0, Math.max(0, avail - 1))}.` : left.padEnd(avail, " ");
  return head + right;
}

const amountFormat = new Intl.NumberFormat("fr-MG", { maximumFractionDigits: 3 });

/** An amount in ariary: French grouping (U+202F), decimal comma, then " Ar". */
export function formatAmount(n: number): string {
  return `${amountFormat.format(n)} Ar`;
}

const two = (n: number) => String(n).padStart(2, "0");

/** Local time as dd/mm/yyyy hh:mm; empty when the time is missing or not a date. */
export function formatTicketDate(iso: string | null | undefined): string {
  if (!iso) return "";
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return "";
  return `${two(date.getDate())}/${two(date.getMonth() + 1)}/${date.getFullYear()} ${two(date.getHours())}:${two(date.getMinutes())}`;
}

/** A Malagasy phone number grouped for reading; other texts unchanged. */
export function formatPhoneNumber(text: string): string {
  const digits = (text ?? "").replace(/\D/g, "");
  if (digits.startsWith("261") && digits.length >= 11) {
    return `+261 ${digits.slice(3, 5)} ${digits.slice(5, 8)} ${digits.slice(8)}`;
  }
  if (digits.startsWith("0") && digits.length === 10) {
    return `${digits.slice(0, 3)} ${digits.slice(3, 5)} ${digits.slice(5, 8)} ${digits.slice(8, 10)}`;
  }
  return text;
}

/** The text preceded by the spaces that centre it on a 32-column line (none on the right). */
export function centerText(text: string): string {
  return " ".repeat(Math.max(0, Math.floor((TEXT_TICKET_COLUMNS - text.length) / 2))) + text;
}

function typeLabel(type: string): string {
  return TICKET_ORDER_TYPE_LABELS[type] ?? String(type ?? "");
}

function paymentLabel(method: string): string {
  return TICKET_PAYMENT_LABELS[method] ?? String(method ?? "");
}

/** The value of the single "Paiement" line, never "undefined". */
function singlePaymentLabel(order: Order): string {
  if (order.paymentMethod) return paymentLabel(order.paymentMethod);
  const parts = order.payments ?? [];
  if (parts.length === 1 && parts[0]?.method) return paymentLabel(parts[0].method);
  if (order.paymentStatus === "UNPAID") return TICKET_UNPAID_LABEL;
  return "-";
}

/** The payment lines of both receipt forms at the given width. */
function paymentLines(order: Order, width: number): string[] {
  const parts: Payment[] = order.payments ?? [];
  if (parts.length > 1)
    return parts.map((p) => padColumns(paymentLabel(p.method), formatAmount(p.amount), width));
  return [padColumns("Paiement", singlePaymentLabel(order), width)];
}

const present = (value: string | null | undefined): value is string =>
  typeof value === "string" && value !== "";
const hasName = (order: Order) => present(order.customerName) && order.customerName !== NAME_PLACEHOLDER;
const hasPhone = (order: Order) => present(order.customerPhone) && order.customerPhone !== PHONE_PLACEHOLDER;
const optionNames = (item: Order["items"][number]) => (item.options ?? []).map((o) => o.name).join(", ");

/** A small writer over one byte array. */
class TicketWriter {
  readonly bytes: TicketBytes = [];
  cmd(command: readonly number[]): this {
    for (const byte of command) this.bytes.push(byte);
    return this;
  }
  line(text: string): this {
    pushText(this.bytes, text);
    this.bytes.push(LF);
    return this;
  }
  feed(): this {
    this.bytes.push(LF);
    return this;
  }
  raw(bytes: readonly number[]): this {
    for (const byte of bytes) this.bytes.push(byte);
    return this;
  }
}

/** The customer receipt. */
export function buildReceiptBytes(order: Order, options: TicketOptions): TicketBytes {
  const w = new TicketWriter().cmd(ESCPOS_INIT).cmd(ESCPOS_SETUP).cmd(ESCPOS_ALIGN_CENTER);
  if (!options.hasLogo) w.cmd(ESCPOS_BOLD_ON).line(options.restaurantName).cmd(ESCPOS_BOLD_OFF);
  w.line("Ticket de caisse");
  if (present(options.headerText)) w.line(options.headerText);
  w.cmd(ESCPOS_ALIGN_LEFT).feed();

  w.line(`Ref    : ${order.reference ?? ""}`);
  w.line(`Date   : ${formatTicketDate(order.createdAt)}`);
  w.line(`Type   : ${typeLabel(order.type)}`);
  if (hasName(order)) w.line(`Client : ${order.customerName}`);
  if (hasPhone(order)) w.line(`Tel    : ${formatPhoneNumber(order.customerPhone)}`);
  if (present(order.deliveryAddress)) w.line(`Adresse: ${order.deliveryAddress}`);
  if (present(order.store?.name)) w.line(`Magasin: ${order.store.name}`);
  if (present(order.store?.address)) w.line(`Adresse: ${order.store.address}`);
  if (present(order.createdBy?.fullName)) w.line(`Caissier: ${order.createdBy.fullName}`);
  if (present(order.notes)) w.feed().cmd(ESCPOS_BOLD_ON).line(`Note   : ${order.notes}`).cmd(ESCPOS_BOLD_OFF);
  w.line(RULE).feed();

  for (const item of order.items ?? []) {
    w.line(padColumns(`${item.quantity}x ${item.name}`, formatAmount(item.subtotal), TICKET_COLUMNS));
    if ((item.options ?? []).length > 0) w.line(`   ${optionNames(item)}`);
  }
  w.feed().line(RULE);
  w.cmd(ESCPOS_BOLD_ON)
    .line(padColumns("TOTAL", formatAmount(order.total), TICKET_COLUMNS))
    .cmd(ESCPOS_BOLD_OFF);
  for (const line of paymentLines(order, TICKET_COLUMNS)) w.line(line);

  w.line(RULE).feed().cmd(ESCPOS_ALIGN_CENTER).line("Merci de votre visite !");
  w.line(present(options.footerText) ? options.footerText : `A bientot chez ${options.restaurantName}`);
  w.feed();
  if (options.showQRCode && present(options.qrUrl)) w.raw(buildQrCodeBytes(options.qrUrl, 3)).feed();
  w.cmd(ESCPOS_ALIGN_LEFT).cmd(ESCPOS_CUT);
  return w.bytes;
}

function framed(w: TicketWriter, text: string): void {
  w.cmd(ESCPOS_ALIGN_CENTER).cmd(ESCPOS_BOLD_ON).cmd(ESCPOS_SIZE_TALL).line(text);
  w.cmd(ESCPOS_SIZE_NORMAL).cmd(ESCPOS_BOLD_OFF).cmd(ESCPOS_ALIGN_LEFT);
}

/** The kitchen ticket: no prices, no logo. */
export function buildKitchenBytes(order: Order): TicketBytes {
  const w = new TicketWriter().cmd(ESCPOS_INIT).cmd(ESCPOS_SETUP);
  w.cmd(ESCPOS_ALIGN_CENTER).cmd(ESCPOS_BOLD_ON).cmd(ESCPOS_SIZE_BIG).line("TICKET CUISINE");
  w.cmd(ESCPOS_SIZE_NORMAL).cmd(ESCPOS_BOLD_OFF).cmd(ESCPOS_ALIGN_LEFT);
  if (hasName(order)) {
    w.feed();
    framed(w, order.customerName.toUpperCase());
  }
  if (hasPhone(order)) framed(w, formatPhoneNumber(order.customerPhone));
  w.feed().line(RULE);
  w.line(`REF   : ${order.reference ?? ""}`);
  w.line(`HEURE : ${formatTicketDate(order.createdAt)}`);
  w.line(`TYPE  : ${typeLabel(order.type).toUpperCase()}`);
  if (present(order.createdBy?.fullName)) w.line(`CAISSIER: ${order.createdBy.fullName}`);
  if (present(order.notes)) w.feed().cmd(ESCPOS_BOLD_ON).line(`NOTE: ${order.notes}`).cmd(ESCPOS_BOLD_OFF);
  w.line(RULE).feed();
  for (const item of order.items ?? []) {
    w.cmd(ESCPOS_BOLD_ON).cmd(ESCPOS_SIZE_BIG).line(`${item.quantity}x ${item.name}`);
    w.cmd(ESCPOS_SIZE_NORMAL).cmd(ESCPOS_BOLD_OFF);
    if ((item.options ?? []).length > 0) w.line(`  -> ${optionNames(item)}`);
  }
  w.feed().cmd(ESCPOS_CUT);
  return w.bytes;
}

const utf8 = new TextEncoder();

/** A QR code (model 2, error correction M) of the text's UTF-8 bytes, centred. */
export function buildQrCodeBytes(text: string, size = 3): TicketBytes {
  const data = utf8.encode(text);
  const length = data.length + 3;
  const w = new TicketWriter().cmd(ESCPOS_ALIGN_CENTER);
  w.raw([0x1d, 0x28, 0x6b, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00]);
  w.raw([0x1d, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x43, size & 0xff]);
  w.raw([0x1d, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x45, 0x31]);
  w.raw([0x1d, 0x28, 0x6b, length & 0xff, (length >> 8) & 0xff, 0x31, 0x50, 0x30]);
  for (const byte of data) w.bytes.push(byte);
  w.raw([0x1d, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x51, 0x30]).feed().cmd(ESCPOS_ALIGN_LEFT);
  return w.bytes;
}

/** The printed size of a logo of width × height pixels scaled to at most maxWidth dots. */
export function logoRasterSize(
  width: number,
  height: number,
  maxWidth: number,
): { width: number; height: number; bytesPerRow: number } {
  const scale = width > maxWidth ? maxWidth / width : 1;
  const w = Math.max(1, Math.round(width * scale));
  const h = Math.max(1, Math.round(height * scale));
  return { width: w, height: h, bytesPerRow: Math.ceil(w / 8) };
}

/**
 * The raster command of an RGBA picture bytesPerRow × 8 dots wide and `height` high: a dot is black
 * when its grey (0.299 R + 0.587 G + 0.114 B) is below 128; a dot whose alpha is below 128 is white.
 * The leftmost dot of each byte is its most significant bit.
 */
export function packLogoRaster(rgba: ArrayLike<number>, bytesPerRow: number, height: number): TicketBytes {
  const widthDots = bytesPerRow * 8;
  const out: TicketBytes = [
    ...ESCPOS_INIT,
    ...ESCPOS_ALIGN_CENTER,
    0x1d,
    0x76,
    0x30,
    0x00,
    bytesPerRow & 0xff,
    (bytesPerRow >> 8) & 0xff,
    height & 0xff,
    (height >> 8) & 0xff,
  ];
  for (let y = 0; y < height; y++) {
    for (let b = 0; b < bytesPerRow; b++) {
      let byte = 0;
      for (let bit = 0; bit < 8; bit++) {
        const i = (y * widthDots + b * 8 + bit) * 4;
        // The grey in thousandths, in whole numbers so that a grey of exactly 128 stays white.
        const dark =
          (rgba[i + 3] ?? 0) >= 128 &&
          299 * (rgba[i] ?? 0) + 587 * (rgba[i + 1] ?? 0) + 114 * (rgba[i + 2] ?? 0) < 128_000;
        if (dark) byte |= 128 >> bit;
      }
      out.push(byte);
    }
  }
  out.push(LF);
  return out;
}

export const LOGO_DECODE_ERROR = "Impossible de décoder le logo";
export const LOGO_CANVAS_ERROR = "Canvas non disponible";

function decodeImage(address: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    if (typeof Image === "undefined") {
      reject(new Error(LOGO_DECODE_ERROR));
      return;
    }
    const image = new Image();
    image.onload = () =>
      image.naturalWidth > 0 && image.naturalHeight > 0
        ? resolve(image)
        : reject(new Error(LOGO_DECODE_ERROR));
    image.onerror = () => reject(new Error(LOGO_DECODE_ERROR));
    image.src = address;
  });
}

/** The logo (base64 PNG, with or without a "data:" prefix) as a raster command at most maxWidth dots wide. */
export async function buildLogoRasterBytes(source: string, maxWidth: number): Promise<TicketBytes> {
  const address = source.startsWith("data:") ? source : `data:image/png;base64,${source}`;
  const image = await decodeImage(address);
  const size = logoRasterSize(image.naturalWidth, image.naturalHeight, maxWidth);
  const canvas = typeof document !== "undefined" ? document.createElement("canvas") : null;
  const context = canvas?.getContext("2d") ?? null;
  if (!canvas || !context) throw new Error(LOGO_CANVAS_ERROR);
  canvas.width = size.bytesPerRow * 8;
  canvas.height = size.height;
  context.fillStyle = "#FFFFFF";
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(image, 0, 0, size.width, size.height);
  const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
  return packLogoRaster(pixels, size.bytesPerRow, size.height);
}

/** The receipt as 32-column text. */
export function formatReceiptTicket(order: Order, name: string = brandName()): string {
  const lines = [
    TEXT_RULE_DOUBLE,
    centerText(name),
    centerText("Ticket de caisse"),
    TEXT_RULE_DOUBLE,
    "",
    `Ref    : ${order.reference ?? ""}`,
    `Date   : ${formatTicketDate(order.createdAt)}`,
    `Type   : ${typeLabel(order.type)}`,
  ];
  if (present(order.customerName)) lines.push(`Client : ${order.customerName}`);
  lines.push(TEXT_RULE, "");
  for (const item of order.items ?? []) {
    lines.push(
      padColumns(`${item.quantity}x ${item.name}`, formatAmount(item.subtotal), TEXT_TICKET_COLUMNS),
    );
    if ((item.options ?? []).length > 0) lines.push(`   ${optionNames(item)}`);
  }
  lines.push("", TEXT_RULE, padColumns("TOTAL", formatAmount(order.total), TEXT_TICKET_COLUMNS));
  lines.push(...paymentLines(order, TEXT_TICKET_COLUMNS));
  lines.push(TEXT_RULE, "", centerText("Merci de votre visite !"), "", TEXT_RULE_DOUBLE);
  return lines.join("\n");
}

/** The kitchen ticket as 32-column text. */
export function formatKitchenTicket(order: Order): string {
  const lines = [
    TEXT_RULE_DOUBLE,
    centerText("*** TICKET CUISINE ***"),
    TEXT_RULE_DOUBLE,
    "",
    `REF   : ${order.reference ?? ""}`,
    `HEURE : ${formatTicketDate(order.createdAt)}`,
    `TYPE  : ${typeLabel(order.type).toUpperCase()}`,
  ];
  if (present(order.customerName)) lines.push(`CLIENT: ${order.customerName.toUpperCase()}`);
  if (present(order.customerPhone)) lines.push(`TEL   : ${order.customerPhone}`);
  if (present(order.notes)) lines.push(`NOTE  : ${order.notes}`);
  lines.push(TEXT_RULE, "");
  for (const item of order.items ?? []) {
    lines.push(`  ${item.quantity}x  ${item.name}`);
    if ((item.options ?? []).length > 0) lines.push(`       -> ${optionNames(item)}`);
  }
  lines.push("", TEXT_RULE_DOUBLE);
  return lines.join("\n");
}

const BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/** Standard base64 (RFC 4648, with padding) of the bytes. */
export function bytesToBase64(bytes: readonly number[]): string {
  let out = "";
  for (let i = 0; i < bytes.length; i += 3) {
    const a = bytes[i] ?? 0;
    const b = bytes[i + 1] ?? 0;
    const c = bytes[i + 2] ?? 0;
    const n = (a << 16) | (b << 8) | c;
    out += BASE64[(n >> 18) & 63] + BASE64[(n >> 12) & 63];
    out += i + 1 < bytes.length ? BASE64[(n >> 6) & 63] : "=";
    out += i + 2 < bytes.length ? BASE64[n & 63] : "=";
  }
  return out;
}
