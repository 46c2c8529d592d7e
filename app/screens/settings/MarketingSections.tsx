/** The WhatsApp link state with its QR code, and the advertisement slides. */
import { useCallback, useEffect, useState } from "react";
import { ActivityIndicator, Image, Pressable, StyleSheet, Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import { useBinding } from "@/hooks";
import type { AdSlide } from "@/models/config";
import {
  errorText,
  OUTCOME_UNKNOWN_TEXT,
  STILL_RECORDING_TEXT,
  useAction,
  useIntent,
  useServerLoad,
} from "@/queries/core";
import { recordedBody } from "@/queries/sentWords";
import { adsQuery, settingsWrites, type WhatsappLinkState, whatsappLinkQuery } from "@/queries/settings";
import {
  type MediaType,
  pickAndUploadAdSlideImage,
  pickAndUploadAdSlideVideo,
} from "@/services/upload/uploadAdSlide";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { RED, settingsStyles as ss } from "./settingsParts";

export type { AdSlide };

export const WHATSAPP_POLL_MS = 15_000;

/** The text and dot colour of a link state. */
export function whatsappStatusView(status: string | null): { text: string; color: string } {
  if (status === null) return { text: "Statut inconnu", color: colors.palette.red500 };
  if (status === "connected") return { text: "Connecté", color: colors.palette.green500 };
  if (status === "qr_ready") return { text: "QR à scanner", color: colors.palette.amber500 };
  if (status === "initializing") return { text: "Démarrage…", color: colors.palette.amber500 };
  return { text: "Déconnecté", color: colors.palette.red500 };
}

export interface WhatsappLink {
  status: string | null;
  qr: string | null;
  /** Busy from the press of "Actualiser" or "Réessayer" until the answer. */
  refreshing: boolean;
  /** The failure of the last load, null when it answered; what was shown stays. */
  error: string | null;
  refresh: () => void;
}

/**
 * Follows the link: read once the section is first opened, again at each opening and on demand,
 * and every 15 s while a QR code waits to be scanned.
 */
export function useWhatsappLink(enabled: boolean): WhatsappLink {
  const [opened, setOpened] = useState(false);
  const [polling, setPolling] = useState(false);
  const load = useServerLoad(whatsappLinkQuery, {
    initial: null as WhatsappLinkState | null,
    enabled: enabled && opened,
    pollMs: polling ? WHATSAPP_POLL_MS : undefined,
  });
  const status = load.data?.status ?? null;
  useEffect(() => setPolling(status === "qr_ready"), [status]);
  const { reload } = load;
  const refresh = useCallback(() => {
    if (!enabled) return;
    if (opened) reload();
    else setOpened(true);
  }, [enabled, opened, reload]);
  return { status, qr: load.data?.qr ?? null, refreshing: load.loading, error: load.error, refresh };
}

export function WhatsAppStatusBlock({ link }: { link: WhatsappLink }) {
  const view = whatsappStatusView(link.status);
  return (
    <ListState
      load={{ error: link.error, loading: link.refreshing, reload: link.refresh }}
      empty={false}
      failure="Statut WhatsApp indisponible"
      testID="whatsapp-link"
    >
      <View style={styles.gap}>
        <View style={ss.row}>
          <View style={[styles.dot, { backgroundColor: view.color }]} />
          <Text testID="whatsapp-status" style={styles.flex}>
            {view.text}
          </Text>
          <Pressable
            accessibilityRole="button"
            accessibilityLabel="Actualiser"
            accessibilityState={{ disabled: link.refreshing, busy: link.refreshing }}
            disabled={link.refreshing}
            onPress={link.refresh}
          >
            {link.refreshing ? (
              <ActivityIndicator accessibilityLabel="En cours" size="small" color={RED} />
            ) : (
              <Text style={styles.link}>Actualiser</Text>
            )}
          </Pressable>
        </View>
        {link.qr ? (
          <>
            <Text>Scannez ce QR avec WhatsApp :</Text>
            <Image
              testID="whatsapp-qr"
              accessibilityLabel="QR WhatsApp"
              source={{ uri: link.qr }}
              resizeMode="contain"
              style={styles.qr}
            />
          </>
        ) : null}
      </View>
    </ListState>
  );
}

export interface AdSlides {
  slides: AdSlide[];
  loading: boolean;
  /** The failure of the last load, null when it answered. */
  error: string | null;
  reload: () => void;
  setSlides: (next: AdSlide[] | ((previous: AdSlide[]) => AdSlide[])) => void;
}

export function useAdSlides(enabled: boolean): AdSlides {
  // Read once the section is first opened, and again at each opening.
  const [opened, setOpened] = useState(false);
  const load = useServerLoad(adsQuery, {
    initial: [] as AdSlide[],
    keepData: true,
    enabled: enabled && opened,
  });
  const { reload } = load;
  return {
    slides: load.data,
    loading: load.loading,
    error: load.error,
    reload: () => {
      if (opened) reload();
      else setOpened(true);
    },
    setSlides: load.setData,
  };
}

const fileName = (url: string) => url.slice(url.lastIndexOf("/") + 1);

export function AdsSection({ ads }: { ads: AdSlides }) {
  const [uploading, setUploading] = useState<MediaType | null>(null);
  // One upload at a time: both buttons wait for the one that runs.
  const section = useBinding("ads", "Ajout de la publicité refusé");
  // One slide added is one intent until its outcome is known: after a lost answer, the next press
  // reads back the slide it may have added before a file is picked again.
  const adKey = ["ad", "new", "create"] as const;
  const adIntent = useIntent(adKey, {
    recorded: (answer) => {
      const slide = recordedBody<AdSlide>(answer);
      Alert.alert("Publicité ajoutée", "La publicité avait bien été ajoutée.");
      if (slide?.id) ads.setSlides((list) => (list.some((s) => s.id === slide.id) ? list : [...list, slide]));
      else ads.reload();
    },
  });
  const upload = useAction(
    async (type: MediaType) => {
      if (adIntent.lost) {
        const settled = await adIntent.settle();
        if (settled === "recorded") return;
        if (settled === "running") throw new Error(STILL_RECORDING_TEXT);
        if (settled === "unknown") throw new Error(OUTCOME_UNKNOWN_TEXT);
      }
      if (ads.slides.length >= 3) return;
      const sortOrder = ads.slides.length;
      setUploading(type);
      try {
        const picked =
          type === "VIDEO" ? await pickAndUploadAdSlideVideo() : await pickAndUploadAdSlideImage();
        if (!picked) return;
        const body = { mediaUrl: picked.url, mediaType: picked.mediaType, sortOrder };
        const slide = await adIntent.send(body, (key) => settingsWrites.createAd(body, key));
        if (slide) ads.setSlides((list) => [...list, slide]);
      } finally {
        setUploading(null);
      }
    },
    section,
    { key: adKey, failed: (thrown) => Alert.alert("Upload échoué", errorText(thrown, "")) },
  );
  const remove = useAction(
    async (slide: AdSlide) => {
      await settingsWrites.deleteAd(slide.id);
      ads.setSlides((list) => list.filter((s) => s.id !== slide.id));
    },
    section,
    {
      key: (slide) => ["ad", slide.id, "delete"],
      refusal: (slide) => `Suppression de la publicité ${fileName(slide.mediaUrl)} refusée`,
      failed: (thrown) => Alert.alert("Erreur", errorText(thrown, "")),
    },
  );

  return (
    <View style={styles.gap}>
      <Text style={ss.grey}>Ces médias s'affichent en popup au lancement du site.</Text>
      <ListState
        load={ads}
        empty={ads.loading || ads.slides.length === 0}
        keepOnFailure
        spinnerColor={RED}
        testID="ads"
      >
        {ads.slides.map((slide) => {
          // Busy by its slide, on every opening of the section, while its removal runs.
          const deleting = remove.pendingFor(slide);
          return (
            <View key={slide.id} style={styles.slide}>
              <View style={styles.flex}>
                <Text style={styles.bold}>{slide.mediaType === "VIDEO" ? "Vidéo" : "Photo"}</Text>
                <Text numberOfLines={1} style={ss.grey}>
                  {fileName(slide.mediaUrl)}
                </Text>
              </View>
              <Pressable
                accessibilityRole="button"
                accessibilityLabel={`Supprimer ${fileName(slide.mediaUrl)}`}
                accessibilityState={{ disabled: deleting, busy: deleting }}
                disabled={deleting}
                style={[ss.outline, ss.danger]}
                onPress={() => void remove.run(slide)}
              >
                {deleting ? (
                  <ActivityIndicator accessibilityLabel="En cours" color={RED} />
                ) : (
                  <Text style={[ss.outlineText, ss.dangerText]}>Supprimer</Text>
                )}
              </Pressable>
            </View>
          );
        })}
      </ListState>
      {ads.slides.length < 3 && ads.error === null ? (
        <View style={ss.row}>
          {(["VIDEO", "IMAGE"] as const).map((type) => (
            <Pressable
              key={type}
              accessibilityRole="button"
              accessibilityLabel={type === "VIDEO" ? "Ajouter une vidéo" : "Ajouter une photo"}
              accessibilityState={{ disabled: upload.busy, busy: uploading === type }}
              disabled={upload.busy}
              style={[ss.outline, styles.flex, upload.busy && styles.off]}
              onPress={() => void upload.run(type)}
            >
              {uploading === type ? (
                <ActivityIndicator accessibilityLabel="En cours" color={RED} />
              ) : (
                <Text style={ss.outlineText}>{type === "VIDEO" ? "+ Vidéo" : "+ Photo"}</Text>
              )}
            </Pressable>
          ))}
        </View>
      ) : null}
    </View>
  );
}

const styles = StyleSheet.create({
  gap: { gap: 10 },
  flex: { flex: 1 },
  dot: { width: 10, height: 10, borderRadius: 5 },
  link: { color: RED, fontWeight: "600" },
  qr: { width: 200, height: 200, alignSelf: "center", borderRadius: 12 },
  slide: {
    flexDirection: "row",
    alignItems: "center",
    gap: 10,
    borderWidth: 1,
    borderColor: colors.palette.gray200,
    borderRadius: 8,
    padding: 10,
  },
  bold: { fontWeight: "700", color: colors.palette.gray900 },
  off: { opacity: 0.5 },
});
