import { describe, expect, it } from "vitest";
import type { Order } from "@/models/sale";
import {
  buildKitchenBytes,
  buildQrCodeBytes,
  buildReceiptBytes,
  bytesToBase64,
  centerText,
  encodeTicketText,
  formatAmount,
  formatKitchenTicket,
  formatPhoneNumber,
  formatReceiptTicket,
  formatTicketDate,
  logoRasterSize,
  packLogoRaster,
  padColumns,
  type TicketOptions,
} from "./ticketFormatter";

// Expected streams are written out by hand: ASCII texts, raw bytes, and the commands as literals.
type Chunk = string | number | readonly number[];
function bytes(...chunks: Chunk[]): number[] {
  const out: number[] = [];
  for (const chunk of chunks) {
    if (typeof chunk === "number") out.push(chunk);
    else if (typeof chunk === "string") {
      for (let i = 0; i < chunk.length; i++) {
        const code = chunk.charCodeAt(i);
        if (code > 0x7e) throw new Error(`fixture text must be ASCII: ${chunk}`);
        out.push(code);
      }
    } else out.push(...chunk);
  }
  return out;
}
const LF = 0x0a;
const line = (...chunks: Chunk[]) => bytes(...chunks, LF);
const sp = (n: number) => " ".repeat(n);
const INIT = [0x1b, 0x40];
const SETUP = [0x1c, 0x2e, 0x1b, 0x74, 0x02, 0x1d, 0x62, 0x01];
const LEFT = [0x1b, 0x61, 0x00];
const CENTER = [0x1b, 0x61, 0x01];
const BOLD = [0x1b, 0x45, 0x01];
const UNBOLD = [0x1b, 0x45, 0x00];
const NORMAL = [0x1b, 0x21, 0x00];
const TALL = [0x1b, 0x21, 0x10];
const BIG = [0x1b, 0x21, 0x30];
const CUT = [0x1d, 0x56, 0x41, 0x10];
const RULE = "-".repeat(48);
const NNBSP = "\u202f";

const plainOptions: TicketOptions = {
  restaurantName: "Caisse",
  headerText: "",
  footerText: "",
  showQRCode: false,
  qrUrl: "",
  hasLogo: false,
};

// 08:07 UTC is 11:07 in Antananarivo, the time zone the tests run in.
const takeAway: Order = {
  id: "o1",
  reference: "CMD-0042",
  type: "TAKEAWAY",
  paymentMethod: "CASH",
  paymentStatus: "PAID",
  customerName: "Rasoa",
  customerPhone: "0341234567",
  total: 12500,
  notes: "Sans oignon",
  items: [
    {
      name: "Crêpe jambon",
      price: 4500,
      quantity: 2,
      options: [
        { id: "a", name: "Oeuf", priceAdjustment: 500 },
        { id: "b", name: "Fromage", priceAdjustment: 1000 },
      ],
      subtotal: 9000,
    },
    { name: "Jus", price: 3000, quantity: 1, options: [], subtotal: 3000 },
  ],
  status: "PENDING",
  createdAt: "2026-03-05T08:07:00.000Z",
  createdBy: { fullName: "Hery" },
  store: { name: "Port", address: "Rue 1" },
};

const split: Order = {
  id: "o2",
  reference: "R-1",
  type: "ON_SITE",
  payments: [
    { method: "CASH", amount: 5000 },
    { method: "MVOLA", amount: 7000 },
  ],
  paymentStatus: "PAID",
  customerName: "Client",
  customerPhone: "-",
  total: 12000,
  items: [{ name: "Pizza", price: 12000, quantity: 1, options: [], subtotal: 12000 }],
  status: "PENDING",
  // New Year's Eve in UTC is already the next year in Antananarivo.
  createdAt: "2026-12-31T21:30:00.000Z",
};

const deferred: Order = {
  id: "o3",
  reference: "R-2",
  type: "ON_SITE",
  paymentStatus: "UNPAID",
  customerName: "Client",
  customerPhone: "-",
  total: 3000,
  items: [{ name: "Jus", price: 3000, quantity: 1, options: [], subtotal: 3000 }],
  status: "PENDING",
  createdAt: "2026-03-05T08:07:00.000Z",
};

describe("receipt bytes", () => {
  it("a take-away with options, notes, customer and store", () => {
    const options = { ...plainOptions, restaurantName: "Crêperie" };
    expect(buildReceiptBytes(takeAway, options)).toEqual(
      bytes(
        INIT,
        SETUP,
        CENTER,
        BOLD,
        line("Cr", 0x88, "perie"),
        UNBOLD,
        line("Ticket de caisse"),
        LEFT,
        LF,
        line("Ref    : CMD-0042"),
        line("Date   : 05/03/2026 11:07"),
        line("Type   : A emporter"),
        line("Client : Rasoa"),
        line("Tel    : 034 12 345 67"),
        line("Magasin: Port"),
        line("Adresse: Rue 1"),
        line("Caissier: Hery"),
        LF,
        BOLD,
        line("Note   : Sans oignon"),
        UNBOLD,
        line(RULE),
        LF,
        line("2x Cr", 0x88, "pe jambon", sp(25), "9 000 Ar"),
        line("   Oeuf, Fromage"),
        line("1x Jus", sp(34), "3 000 Ar"),
        LF,
        line(RULE),
        BOLD,
        line("TOTAL", sp(34), "12 500 Ar"),
        UNBOLD,
        line("Paiement", sp(33), "Especes"),
        line(RULE),
        LF,
        CENTER,
        line("Merci de votre visite !"),
        line("A bientot chez Cr", 0x88, "perie"),
        LF,
        LEFT,
        CUT,
      ),
    );
  });

  it("a split payment prints one line per part, with the header and footer", () => {
    const options = { ...plainOptions, headerText: "Bienvenue", footerText: "Revenez vite" };
    expect(buildReceiptBytes(split, options)).toEqual(
      bytes(
        INIT,
        SETUP,
        CENTER,
        BOLD,
        line("Caisse"),
        UNBOLD,
        line("Ticket de caisse"),
        line("Bienvenue"),
        LEFT,
        LF,
        line("Ref    : R-1"),
        line("Date   : 01/01/2027 00:30"),
        line("Type   : Sur place"),
        line(RULE),
        LF,
        line("1x Pizza", sp(31), "12 000 Ar"),
        LF,
        line(RULE),
        BOLD,
        line("TOTAL", sp(34), "12 000 Ar"),
        UNBOLD,
        line("Especes", sp(33), "5 000 Ar"),
        line("MVola", sp(35), "7 000 Ar"),
        line(RULE),
        LF,
        CENTER,
        line("Merci de votre visite !"),
        line("Revenez vite"),
        LF,
        LEFT,
        CUT,
      ),
    );
  });

  const deferredHead = [
    line("Ticket de caisse"),
    LEFT,
    LF,
    line("Ref    : R-2"),
    line("Date   : 05/03/2026 11:07"),
    line("Type   : Sur place"),
    line(RULE),
    LF,
    line("1x Jus", sp(34), "3 000 Ar"),
    LF,
    line(RULE),
    BOLD,
    line("TOTAL", sp(35), "3 000 Ar"),
    UNBOLD,
    line("Paiement", sp(32), "Non pay", 0x82),
    line(RULE),
    LF,
    CENTER,
    line("Merci de votre visite !"),
    line("A bientot chez Caisse"),
    LF,
  ].flat();

  it("a deferred sale says it is not paid, and drops the placeholder name and phone", () => {
    expect(buildReceiptBytes(deferred, plainOptions)).toEqual(
      bytes(INIT, SETUP, CENTER, BOLD, line("Caisse"), UNBOLD, deferredHead, LEFT, CUT),
    );
  });

  it("with a logo the bold name goes, and the QR code carries the address's UTF-8 bytes", () => {
    const options = { ...plainOptions, hasLogo: true, showQRCode: true, qrUrl: "https://brunora.mg/crêpes" };
    const qrData = bytes("https://brunora.mg/cr", 0xc3, 0xaa, "pes");
    expect(buildReceiptBytes(deferred, options)).toEqual(
      bytes(
        INIT,
        SETUP,
        CENTER,
        deferredHead,
        CENTER,
        [0x1d, 0x28, 0x6b, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00],
        [0x1d, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x43, 0x03],
        [0x1d, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x45, 0x31],
        [0x1d, 0x28, 0x6b, qrData.length + 3, 0x00, 0x31, 0x50, 0x30],
        qrData,
        [0x1d, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x51, 0x30],
        LF,
        LEFT,
        LF,
        LEFT,
        CUT,
      ),
    );
  });

  it("the QR switch without an address prints no QR block", () => {
    const withSwitch = buildReceiptBytes(deferred, { ...plainOptions, showQRCode: true });
    expect(withSwitch).toEqual(buildReceiptBytes(deferred, plainOptions));
  });

  it.each([
    {
      name: "one payment part and no method",
      order: {
        ...deferred,
        paymentStatus: "PAID" as const,
        payments: [{ method: "CARD" as const, amount: 3000 }],
      },
      value: "Carte bancaire",
    },
    { name: "no method, paid", order: { ...deferred, paymentStatus: "PAID" as const }, value: "-" },
    {
      name: "an unknown method",
      order: { ...deferred, paymentMethod: "BITCOIN" as never },
      value: "BITCOIN",
    },
  ])("the payment line with $name reads $value", ({ order, value }) => {
    const text = formatReceiptTicket(order, "Caisse");
    expect(text).toContain(padColumns("Paiement", value, 32));
    expect(buildReceiptBytes(order, plainOptions)).toEqual(
      expect.arrayContaining(line("Paiement", sp(40 - value.length), value)),
    );
    expect(text).not.toContain("undefined");
  });

  it("a missing creation time prints an empty date", () => {
    const order = { ...deferred, createdAt: undefined as unknown as string };
    const text = formatReceiptTicket(order, "Caisse");
    expect(text.split("\n")).toContain("Date   : ");
    expect(formatKitchenTicket(order).split("\n")).toContain("HEURE : ");
    expect(buildKitchenBytes(order)).toEqual(expect.arrayContaining(line("HEURE : ")));
  });
});

describe("kitchen bytes", () => {
  it("a take-away with name, phone, cashier, notes and options", () => {
    expect(buildKitchenBytes(takeAway)).toEqual(
      bytes(
        INIT,
        SETUP,
        CENTER,
        BOLD,
        BIG,
        line("TICKET CUISINE"),
        NORMAL,
        UNBOLD,
        LEFT,
        LF,
        CENTER,
        BOLD,
        TALL,
        line("RASOA"),
        NORMAL,
        UNBOLD,
        LEFT,
        CENTER,
        BOLD,
        TALL,
        line("034 12 345 67"),
        NORMAL,
        UNBOLD,
        LEFT,
        LF,
        line(RULE),
        line("REF   : CMD-0042"),
        line("HEURE : 05/03/2026 11:07"),
        line("TYPE  : A EMPORTER"),
        line("CAISSIER: Hery"),
        LF,
        BOLD,
        line("NOTE: Sans oignon"),
        UNBOLD,
        line(RULE),
        LF,
        BOLD,
        BIG,
        line("2x Cr", 0x88, "pe jambon"),
        NORMAL,
        UNBOLD,
        line("  -> Oeuf, Fromage"),
        BOLD,
        BIG,
        line("1x Jus"),
        NORMAL,
        UNBOLD,
        LF,
        CUT,
      ),
    );
  });

  it("the placeholder name and phone give no blocks", () => {
    expect(buildKitchenBytes(deferred)).toEqual(
      bytes(
        INIT,
        SETUP,
        CENTER,
        BOLD,
        BIG,
        line("TICKET CUISINE"),
        NORMAL,
        UNBOLD,
        LEFT,
        LF,
        line(RULE),
        line("REF   : R-2"),
        line("HEURE : 05/03/2026 11:07"),
        line("TYPE  : SUR PLACE"),
        line(RULE),
        LF,
        BOLD,
        BIG,
        line("1x Jus"),
        NORMAL,
        UNBOLD,
        LF,
        CUT,
      ),
    );
  });

  it("a printer command typed in a name or note reaches the paper as a question mark", () => {
    const order = { ...deferred, customerName: "Bob\u001bp", notes: "cut\u001dV\u0000\r" };
    const stream = buildKitchenBytes(order);
    expect(stream).toEqual(expect.arrayContaining(line("BOB?P")));
    expect(stream).toEqual(expect.arrayContaining(line("NOTE: cut?V??")));
    const commandsOnly = buildKitchenBytes({ ...order, customerName: "Client", notes: undefined });
    const count = (s: number[], b: number) => s.filter((x) => x === b).length;
    // The name and note blocks add their own framing commands, and nothing else.
    expect(count(stream, 0x1b) - count(commandsOnly, 0x1b)).toBe(8);
    expect(count(stream, 0x1d)).toBe(count(commandsOnly, 0x1d));
  });
});

describe("text tickets", () => {
  it("the split receipt at 32 columns, narrow spaces kept", () => {
    expect(formatReceiptTicket(split, "Caisse").split("\n")).toEqual([
      "=".repeat(32),
      `${sp(13)}Caisse`,
      `${sp(8)}Ticket de caisse`,
      "=".repeat(32),
      "",
      "Ref    : R-1",
      "Date   : 01/01/2027 00:30",
      "Type   : Sur place",
      "Client : Client",
      "-".repeat(32),
      "",
      `1x Pizza${sp(15)}12${NNBSP}000 Ar`,
      "",
      "-".repeat(32),
      `TOTAL${sp(18)}12${NNBSP}000 Ar`,
      `Especes${sp(17)}5${NNBSP}000 Ar`,
      `MVola${sp(19)}7${NNBSP}000 Ar`,
      "-".repeat(32),
      "",
      `${sp(4)}Merci de votre visite !`,
      "",
      "=".repeat(32),
    ]);
  });

  it("the kitchen text prints the placeholders and the stored phone", () => {
    expect(
      formatKitchenTicket({ ...takeAway, customerName: "Client", customerPhone: "-" }).split("\n"),
    ).toEqual([
      "=".repeat(32),
      `${sp(5)}*** TICKET CUISINE ***`,
      "=".repeat(32),
      "",
      "REF   : CMD-0042",
      "HEURE : 05/03/2026 11:07",
      "TYPE  : A EMPORTER",
      "CLIENT: CLIENT",
      "TEL   : -",
      "NOTE  : Sans oignon",
      "-".repeat(32),
      "",
      "  2x  Crêpe jambon",
      "       -> Oeuf, Fromage",
      "  1x  Jus",
      "",
      "=".repeat(32),
    ]);
  });

  it("the deferred receipt text says it is not paid", () => {
    expect(formatReceiptTicket(deferred, "Caisse")).toContain(`Paiement${sp(16)}Non payé`);
  });
});

describe("character map", () => {
  it.each([
    { text: "Î", expected: [0xd7] },
    { text: "Ï", expected: [0xd8] },
    { text: "ñ", expected: [0x6e] },
    { text: "Á", expected: [0x41] },
    { text: "😀", expected: [0x3f] },
    { text: "中", expected: [0x3f] },
    { text: "1\u202f000\u00a0Ar\u2009", expected: [0x31, 0x20, 0x30, 0x30, 0x30, 0x20, 0x41, 0x72, 0x20] },
    {
      text: "€ é É È à ç ô Ü",
      expected: [0xd5, 0x20, 0x82, 0x20, 0x90, 0x20, 0xd4, 0x20, 0x85, 0x20, 0x87, 0x20, 0x93, 0x20, 0x9a],
    },
    { text: "A\u001bB", expected: [0x41, 0x3f, 0x42] },
    { text: "\u001dV\u0000\r\u007f", expected: [0x3f, 0x56, 0x3f, 0x3f, 0x3f] },
    { text: "a\tb", expected: [0x61, 0x20, 0x62] },
    { text: "a\nb", expected: [0x61, 0x0a, 0x62] },
    { text: "~", expected: [0x7e] },
  ])("$text", ({ text, expected }) => {
    expect(encodeTicketText(text)).toEqual(expected);
  });
});

describe("line helpers", () => {
  it("a long item is cut to exactly 48 columns, its last kept character a point", () => {
    const left = `3x ${"Galette complète ".repeat(4)}`;
    const result = padColumns(left, formatAmount(1000), 48);
    expect(result).toHaveLength(48);
    expect(result).toBe(`${left.slice(0, 39)}.1${NNBSP}000 Ar`);
  });

  it.each([
    { left: "TOTAL", right: "5 Ar", width: 12, expected: "TOTAL   5 Ar" },
    { left: "abcdef", right: "12345", width: 11, expected: "abcdef12345" },
    { left: "abcdefg", right: "12345", width: 11, expected: "abcde.12345" },
    // A right column that leaves no room: the cut stops at nothing instead of counting from the end.
    { left: "abc", right: "1234567", width: 7, expected: ".1234567" },
    { left: "abc", right: "123456789", width: 7, expected: ".123456789" },
  ])("padColumns($left, $right, $width)", ({ left, right, width, expected }) => {
    expect(padColumns(left, right, width)).toBe(expected);
  });

  it.each([
    { text: "0341234567", expected: "034 12 345 67" },
    { text: "034 12 345 67", expected: "034 12 345 67" },
    { text: "261341234567", expected: "+261 34 123 4567" },
    { text: "+261 34 12 345 67", expected: "+261 34 123 4567" },
    { text: "26134123456", expected: "+261 34 123 456" },
    { text: "2613412345", expected: "2613412345" },
    { text: "034123456", expected: "034123456" },
    { text: "-", expected: "-" },
  ])("phone $text", ({ text, expected }) => {
    expect(formatPhoneNumber(text)).toBe(expected);
  });

  it.each([
    { n: 12500, expected: `12${NNBSP}500 Ar` },
    { n: 0, expected: "0 Ar" },
    { n: 999, expected: "999 Ar" },
    { n: 2.5, expected: "2,5 Ar" },
    { n: 1.23456, expected: "1,235 Ar" },
    { n: 1234567.891, expected: `1${NNBSP}234${NNBSP}567,891 Ar` },
  ])("amount $n", ({ n, expected }) => {
    expect(formatAmount(n)).toBe(expected);
  });

  it.each([
    { iso: "2026-03-05T08:07:00.000Z", expected: "05/03/2026 11:07" },
    { iso: "2026-12-31T21:30:00Z", expected: "01/01/2027 00:30" },
    { iso: "", expected: "" },
    { iso: "pas une date", expected: "" },
  ])("date $iso", ({ iso, expected }) => {
    expect(formatTicketDate(iso)).toBe(expected);
  });

  it("centres on 32 columns, never negative", () => {
    expect(centerText("abcd")).toBe(`${sp(14)}abcd`);
    expect(centerText("x".repeat(40))).toBe("x".repeat(40));
  });

  it("base64 with and without padding", () => {
    expect([
      bytesToBase64([]),
      bytesToBase64([0x66]),
      bytesToBase64([0x66, 0x6f]),
      bytesToBase64([0x66, 0x6f, 0x6f]),
    ]).toEqual(["", "Zg==", "Zm8=", "Zm9v"]);
    expect(bytesToBase64([0x1b, 0x40, 0xff, 0x00])).toBe(
      Buffer.from([0x1b, 0x40, 0xff, 0x00]).toString("base64"),
    );
  });
});

describe("QR block and logo raster", () => {
  it("abc carries its length + 3 and its bytes", () => {
    expect(buildQrCodeBytes("abc", 3)).toEqual(
      bytes(
        CENTER,
        [0x1d, 0x28, 0x6b, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00],
        [0x1d, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x43, 0x03],
        [0x1d, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x45, 0x31],
        [0x1d, 0x28, 0x6b, 0x06, 0x00, 0x31, 0x50, 0x30, 0x61, 0x62, 0x63],
        [0x1d, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x51, 0x30],
        LF,
        LEFT,
      ),
    );
  });

  it("a long address puts its length's high byte in pH", () => {
    const block = buildQrCodeBytes("a".repeat(300));
    expect(block.slice(28, 36)).toEqual([0x1d, 0x28, 0x6b, 0x2f, 0x01, 0x31, 0x50, 0x30]);
  });

  it.each([
    { w: 400, h: 100, expected: { width: 200, height: 50, bytesPerRow: 25 } },
    { w: 100, h: 40, expected: { width: 100, height: 40, bytesPerRow: 13 } },
    { w: 7, h: 3, expected: { width: 7, height: 3, bytesPerRow: 1 } },
    { w: 4000, h: 1, expected: { width: 200, height: 1, bytesPerRow: 25 } },
  ])("a $w × $h logo", ({ w, h, expected }) => {
    expect(logoRasterSize(w, h, 200)).toEqual(expected);
  });

  it("packs dots left to right, most significant bit first, grey below 128 black, transparent white", () => {
    const width = 16;
    const rgba = new Uint8ClampedArray(width * 2 * 4).fill(255);
    const set = (x: number, y: number, r: number, g: number, b: number, a = 255) =>
      rgba.set([r, g, b, a], (y * width + x) * 4);
    set(0, 0, 0, 0, 0);
    set(1, 0, 0, 0, 0);
    set(9, 0, 100, 100, 100);
    set(0, 1, 0, 0, 0, 0); // transparent black: white
    set(7, 1, 127, 127, 127); // grey 127: black
    set(8, 1, 128, 128, 128); // grey 128: white
    set(15, 1, 0, 0, 255); // pure blue is dark: 0.114 × 255 = 29
    expect(packLogoRaster(rgba, 2, 2)).toEqual([
      ...INIT,
      ...CENTER,
      0x1d,
      0x76,
      0x30,
      0x00,
      0x02,
      0x00,
      0x02,
      0x00,
      0xc0,
      0x40,
      0x01,
      0x01,
      LF,
    ]);
  });
});
