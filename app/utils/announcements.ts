/**
 * Spoken announcements of the billiard room: French sentences read aloud by the web view's speech
 * engine when a game starts, ten minutes before its planned end and when it stops. They are spoken
 * only inside the desktop host, while the machine's media is paused, and can be switched off on
 * this device.
 */

import { invoke } from "@/utils/hostInvoke";
import { isDesktopHost } from "@/utils/hostPrinterBridge";
import { load, StorageKeys, save } from "@/utils/storage";

/** The device's switch for spoken announcements of the tables (on when never set). */
export function areAnnouncementsEnabled(): boolean {
  return load<boolean>(StorageKeys.voiceAnnouncementsEnabled) !== false;
}

export function setAnnouncementsEnabled(enabled: boolean): void {
  save(StorageKeys.voiceAnnouncementsEnabled, enabled);
}

// Names as they are spoken.

/** "Table 3" is spoken "la table 3"; any other name as it is written (trimmed). */
export function tableSpeechName(name: string): string {
  const trimmed = name.trim();
  const match = /^table\s+(.+)$/isu.exec(trimmed);
  return match ? `la table ${match[1]}` : trimmed;
}

/**
 * A name written in capitals ("LES AMIS-DU-COIN") is spoken as a name ("Les Amis-Du-Coin"), so the
 * engine does not spell it out; any other name as it is written (trimmed).
 */
export function customerSpeechName(name: string): string {
  const trimmed = name.trim();
  if (trimmed === "" || trimmed !== trimmed.toUpperCase() || trimmed === trimmed.toLowerCase())
    return trimmed;
  return trimmed
    .toLowerCase()
    .split(/(\s+|-)/u)
    .map((part) => (/^[\s-]*$/u.test(part) ? part : part.charAt(0).toUpperCase() + part.slice(1)))
    .join("");
}

// The sentences. Each takes the names as they are written and speaks them in their spoken form.

/** A session has just started on this table (with the customer's name when it is known). */
export function startAnnouncementText(tableName: string, customerName?: string): string {
  const customer = customerName ? customerSpeechName(customerName) : "";
  const withWhom = customer ? ` avec ${customer}` : "";
  return `Mesdames et messieurs, le match commence maintenant à ${tableSpeechName(tableName)}${withWhom}. Bonne partie, et surtout, amusez-vous bien !`;
}

/** Ten minutes of play are left on this table. */
export function reminderAnnouncementText(tableName: string): string {
  return `Petit rappel. Il vous reste dix minutes de jeu à ${tableSpeechName(tableName)}. Profitez-en pour terminer votre partie !`;
}

/** The session of this table has just been stopped and billed. */
export function endAnnouncementText(tableName: string): string {
  return `Merci d'avoir joué à ${tableSpeechName(tableName)}. À bientôt !`;
}

// Speaking.

const LANGUAGE = "fr-FR";
const RATE = 0.9;
const PITCH = 1.15;
/** The media is resumed at the latest this long after the text is handed to the engine. */
export const MEDIA_RESUME_CAP_MS = 15_000;
/** How long the first announcement waits for an engine that lists its voices late. */
export const VOICE_LIST_WAIT_MS = 1_000;

const PREFERRED_VOICES = ["amelie", "amélie", "audrey", "hortense", "julie", "female", "virginie"];

/**
 * The voice to speak French with: among the French voices, in the engine's order, the first whose
 * name holds one of the preferred names, else the first French voice; none leaves the engine's default.
 */
export function pickFrenchVoice(voices: readonly SpeechSynthesisVoice[]): SpeechSynthesisVoice | null {
  const french = voices.filter((v) => (v.lang ?? "").toLowerCase().startsWith("fr"));
  const preferred = french.find((v) => {
    const name = (v.name ?? "").toLowerCase();
    return PREFERRED_VOICES.some((wanted) => name.includes(wanted));
  });
  return preferred ?? french[0] ?? null;
}

let voices: SpeechSynthesisVoice[] = [];
let voicesAsked = false;

function readVoices(engine: SpeechSynthesis): SpeechSynthesisVoice[] {
  try {
    return Array.from(engine.getVoices() ?? []);
  } catch {
    return [];
  }
}

/**
 * The engine's voices, kept for the page's life. The first call asks the engine and, when it has
 * none yet, waits for its first voice-list change or for one second, whichever comes first (the
 * other one refreshes the list once more). While the kept list is empty, each later call reads the
 * engine's list again without waiting, so voices that arrive late are still found.
 */
export async function loadVoicesOnce(engine: SpeechSynthesis): Promise<SpeechSynthesisVoice[]> {
  if (voices.length > 0) return voices;
  voices = readVoices(engine);
  if (voices.length > 0 || voicesAsked) return voices;
  voicesAsked = true;
  await new Promise<void>((settle) => {
    // Whichever comes first settles; the other only reads the list again.
    const take = () => {
      voices = readVoices(engine);
      settle();
    };
    engine.addEventListener?.("voiceschanged", take, { once: true });
    setTimeout(take, VOICE_LIST_WAIT_MS);
  });
  return voices;
}

/** Utterances handed to the engine, held until their end so the engine's events keep firing. */
const speaking = new Set<SpeechSynthesisUtterance>();

function pauseMedia(): Promise<string[]> {
  return invoke<unknown>("pause_media").then(
    (answer) => (Array.isArray(answer) ? answer.filter((app): app is string => typeof app === "string") : []),
    () => [],
  );
}

function resumeMedia(apps: string[]): void {
  if (apps.length === 0) return;
  invoke<null>("resume_media", { apps }).catch(() => undefined);
}

/**
 * Speaks one announcement in the room; returns once the text is handed over; never fails. The
 * machine's media is paused first and resumed once, at the first of: the end of the speech, an
 * error of the speech, or 15 seconds after the hand-over.
 */
export async function speak(text: string): Promise<void> {
  try {
    if (!areAnnouncementsEnabled()) return;
    if (!isDesktopHost()) return;
    const engine = (globalThis as { speechSynthesis?: SpeechSynthesis }).speechSynthesis;
    const Utterance = (globalThis as { SpeechSynthesisUtterance?: typeof SpeechSynthesisUtterance })
      .SpeechSynthesisUtterance;
    if (!engine || typeof Utterance !== "function") return;

    const known = await loadVoicesOnce(engine);
    const utterance = new Utterance(text);
    utterance.lang = LANGUAGE;
    utterance.rate = RATE;
    utterance.pitch = PITCH;
    const voice = pickFrenchVoice(known);
    if (voice) utterance.voice = voice;

    const apps = await pauseMedia();
    let resumed = false;
    let cap: ReturnType<typeof setTimeout> | undefined;
    const resumeOnce = () => {
      if (resumed) return;
      resumed = true;
      if (cap !== undefined) clearTimeout(cap);
      resumeMedia(apps);
    };
    const ended = () => {
      speaking.delete(utterance);
      resumeOnce();
    };
    utterance.onend = ended;
    utterance.onerror = ended;
    speaking.add(utterance);
    cap = setTimeout(resumeOnce, MEDIA_RESUME_CAP_MS);
    try {
      engine.speak(utterance);
    } catch {
      // The engine refused the text: nothing will be said, so the media plays on at once.
      ended();
    }
  } catch {
    // An announcement never disturbs the screen that asked for it.
  }
}

/** Forgets the kept voices and the utterances in flight (tests only). */
export function resetAnnouncementsForTests(): void {
  voices = [];
  voicesAsked = false;
  speaking.clear();
}

/** How many utterances are still held until their end (tests only). */
export function utterancesInFlight(): number {
  return speaking.size;
}
