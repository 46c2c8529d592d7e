import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  customerSpeechName,
  endAnnouncementText,
  pickFrenchVoice,
  reminderAnnouncementText,
  resetAnnouncementsForTests,
  setAnnouncementsEnabled,
  speak,
  startAnnouncementText,
  tableSpeechName,
  utterancesInFlight,
} from "./announcements";
import { clear } from "./storage";

const g = globalThis as Record<string, unknown>;

class FakeUtterance {
  lang = "";
  rate = 1;
  pitch = 1;
  voice: unknown = null;
  onend: (() => void) | null = null;
  onerror: (() => void) | null = null;
  constructor(readonly text: string) {}
}

type Voice = { name: string; lang: string };

/** A speech engine that records what it is given; the test ends or fails the speech itself. */
function fakeEngine(initialVoices: Voice[] = []) {
  let list = initialVoices;
  const listeners = new Set<() => void>();
  const spoken: FakeUtterance[] = [];
  const engine = {
    getVoices: () => list,
    addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
    speak: vi.fn((u: FakeUtterance) => spoken.push(u)),
  };
  return {
    engine,
    spoken,
    announceVoices(next: Voice[]) {
      list = next;
      for (const l of [...listeners]) {
        listeners.delete(l);
        l();
      }
    },
  };
}

let host: ReturnType<typeof vi.fn>;
let playing: boolean;

function installHost(engine: unknown) {
  host = vi.fn(async (command: string, args?: { apps?: string[] }) => {
    if (command === "pause_media") {
      const was = playing;
      playing = false;
      return was ? ["was_playing"] : [];
    }
    if (command === "resume_media") {
      if ((args?.apps ?? []).length > 0) playing = true;
      return null;
    }
    throw `Command ${command} not found`;
  });
  g.__BRUNORA_HOST__ = true;
  g.__BRUNORA_INTERNALS__ = { invoke: host };
  g.speechSynthesis = engine;
  g.SpeechSynthesisUtterance = FakeUtterance;
}

const commands = () =>
  host.mock.calls.map(([c, a]) => (a && Object.keys(a).length ? `${c} ${JSON.stringify(a)}` : c));
/** Lets the awaited host calls of `speak` settle without moving the fake clock. */
const settle = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

beforeEach(() => {
  vi.useFakeTimers();
  clear();
  playing = true;
});
afterEach(() => {
  vi.useRealTimers();
  for (const key of [
    "__BRUNORA_HOST__",
    "__BRUNORA_INTERNALS__",
    "speechSynthesis",
    "SpeechSynthesisUtterance",
  ])
    delete g[key];
  resetAnnouncementsForTests();
});

describe("names and sentences as spoken", () => {
  it.each([
    ["Table 3", "la table 3"],
    ["TABLE vip", "la table vip"],
    ["  table\t 12 ", "la table 12"],
    ["Billard 2", "Billard 2"],
    ["Table", "Table"],
    ["Tablette 1", "Tablette 1"],
  ])("table %j → %j", (name, spoken) => expect(tableSpeechName(name)).toBe(spoken));

  it.each([
    ["LES AMIS-DU-COIN", "Les Amis-Du-Coin"],
    [" JEAN  PAUL ", "Jean  Paul"],
    ["ÉLODIE", "Élodie"],
    ["les amis", "les amis"],
    ["Rivo", "Rivo"],
    ["123", "123"],
    ["", ""],
  ])("customer %j → %j", (name, spoken) => expect(customerSpeechName(name)).toBe(spoken));

  it("builds the three sentences with the spoken names", () => {
    expect(startAnnouncementText("Table 2")).toBe(
      "Mesdames et messieurs, le match commence maintenant à la table 2. Bonne partie, et surtout, amusez-vous bien !",
    );
    expect(startAnnouncementText("Table 2", "LES AMIS")).toBe(
      "Mesdames et messieurs, le match commence maintenant à la table 2 avec Les Amis. Bonne partie, et surtout, amusez-vous bien !",
    );
    expect(startAnnouncementText("Billard 2", "  ")).toBe(
      "Mesdames et messieurs, le match commence maintenant à Billard 2. Bonne partie, et surtout, amusez-vous bien !",
    );
    expect(reminderAnnouncementText("Table 1")).toBe(
      "Petit rappel. Il vous reste dix minutes de jeu à la table 1. Profitez-en pour terminer votre partie !",
    );
    expect(endAnnouncementText("TABLE vip")).toBe("Merci d'avoir joué à la table vip. À bientôt !");
  });

  it("picks a preferred French voice, else the first French one, else none", () => {
    const v = (name: string, lang: string) => ({ name, lang }) as SpeechSynthesisVoice;
    const thomas = v("Thomas", "fr-FR");
    const amelie = v("Amélie", "fr-CA");
    const english = v("Samantha female", "en-US");
    expect(pickFrenchVoice([english, thomas, amelie])).toBe(amelie);
    expect(pickFrenchVoice([english, thomas])).toBe(thomas);
    expect(pickFrenchVoice([v("kal", "en-US"), v("Julie", "FR_fr")])?.name).toBe("Julie");
    expect(pickFrenchVoice([english])).toBeNull();
  });
});

describe("speaking an announcement", () => {
  it("speaks French with the media paused, resumes it once at the end and clears the cap", async () => {
    const { engine, spoken } = fakeEngine([{ name: "kal", lang: "en-US" }]);
    installHost(engine);
    await speak("Bonjour");
    expect(commands()).toEqual(["pause_media"]);
    expect(spoken).toHaveLength(1);
    expect(spoken[0]).toMatchObject({ text: "Bonjour", lang: "fr-FR", rate: 0.9, pitch: 1.15, voice: null });
    expect(utterancesInFlight()).toBe(1);
    spoken[0].onend?.();
    await settle();
    expect(commands()).toEqual(["pause_media", 'resume_media {"apps":["was_playing"]}']);
    expect(playing).toBe(true);
    expect(vi.getTimerCount()).toBe(0);
    expect(utterancesInFlight()).toBe(0);
    spoken[0].onerror?.();
    vi.advanceTimersByTime(20_000);
    await settle();
    expect(commands()).toHaveLength(2);
  });

  it.each([
    { case: "switch off", off: true, inHost: true, engine: true },
    { case: "not in the host", off: false, inHost: false, engine: true },
    { case: "no speech engine", off: false, inHost: true, engine: false },
  ])("$case: nothing is spoken and no media command is sent", async ({ off, inHost, engine }) => {
    const fake = fakeEngine();
    installHost(engine ? fake.engine : undefined);
    if (!inHost) delete g.__BRUNORA_HOST__;
    if (off) setAnnouncementsEnabled(false);
    await speak("Bonjour");
    vi.advanceTimersByTime(20_000);
    await settle();
    expect(host).not.toHaveBeenCalled();
    expect(fake.spoken).toHaveLength(0);
  });

  it("with nothing playing, the speech ends without a resume", async () => {
    playing = false;
    const { engine, spoken } = fakeEngine([{ name: "kal", lang: "en-US" }]);
    installHost(engine);
    await speak("Bonjour");
    spoken[0].onend?.();
    vi.advanceTimersByTime(20_000);
    await settle();
    expect(commands()).toEqual(["pause_media"]);
  });

  it("a speech error resumes at once; a 20 s speech resumes at 15 s and not again at its end", async () => {
    const { engine, spoken } = fakeEngine([{ name: "kal", lang: "en-US" }]);
    installHost(engine);
    await speak("Erreur");
    spoken[0].onerror?.();
    await settle();
    expect(commands()).toEqual(["pause_media", 'resume_media {"apps":["was_playing"]}']);

    host.mockClear();
    await speak("Une très longue annonce");
    vi.advanceTimersByTime(14_999);
    await settle();
    expect(commands()).toEqual(["pause_media"]);
    vi.advanceTimersByTime(1);
    await settle();
    expect(commands()).toEqual(["pause_media", 'resume_media {"apps":["was_playing"]}']);
    expect(utterancesInFlight()).toBe(1);
    vi.advanceTimersByTime(5_000);
    spoken[1].onend?.();
    await settle();
    expect(commands()).toHaveLength(2);
    expect(utterancesInFlight()).toBe(0);
  });

  it("two announcements close together: only the one that paused the media resumes it", async () => {
    const { engine, spoken } = fakeEngine([{ name: "kal", lang: "en-US" }]);
    installHost(engine);
    await Promise.all([speak("Un"), speak("Deux")]);
    spoken[0].onend?.();
    spoken[1].onend?.();
    await settle();
    expect(commands().filter((c) => c.startsWith("resume_media"))).toHaveLength(1);
  });

  it("failed media commands and a refusing engine leave the call quiet", async () => {
    const { engine } = fakeEngine([{ name: "kal", lang: "en-US" }]);
    installHost(engine);
    host.mockImplementation(async (command: string) => {
      if (command === "pause_media") return ["was_playing"];
      throw "Hôte indisponible";
    });
    engine.speak.mockImplementation(() => {
      throw new Error("refusé");
    });
    await expect(speak("Bonjour")).resolves.toBeUndefined();
    await settle();
    // The engine said nothing, so the media is handed back at once.
    expect(commands()).toEqual(["pause_media", 'resume_media {"apps":["was_playing"]}']);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("voices listed late: waits for the list once, then reads an empty list again at each call", async () => {
    const fake = fakeEngine([]);
    installHost(fake.engine);
    const first = speak("Un");
    await settle();
    expect(fake.spoken).toHaveLength(0);
    fake.announceVoices([{ name: "Amelie", lang: "fr-FR" }]);
    await first;
    expect((fake.spoken[0].voice as Voice).name).toBe("Amelie");

    resetAnnouncementsForTests();
    const none = fakeEngine([]);
    installHost(none.engine);
    const waited = speak("Deux");
    await settle();
    vi.advanceTimersByTime(1_000);
    await waited;
    expect(none.spoken[0]).toMatchObject({ lang: "fr-FR", voice: null });
    // The engine lists its voices only now: the next call finds them without waiting.
    none.announceVoices([{ name: "Thomas", lang: "fr-FR" }]);
    await speak("Trois");
    expect((none.spoken[1].voice as Voice).name).toBe("Thomas");
  });
});
