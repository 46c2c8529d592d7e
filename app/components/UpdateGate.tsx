/**
 * Inside the desktop host, covers the whole window when the download portal offers a newer version;
 * its one button opens the installer's address in the user's browser. Outside the host it does nothing.
 */
import { useEffect, useState } from "react";
import { Modal, StyleSheet, View } from "react-native";
import { PORTAL_URL } from "@/config";
import { colors } from "@/theme/colors";
import { useBrandName } from "@/utils/brand";
import { checkForUpdate, type UpdateOffer } from "@/utils/updateCheck";
import { Button } from "./Button";
import { Text } from "./Text";

const TINT = colors.palette.primary500;

/** Hands the address to the user's browser: the host sends every new-window request there. */
function openOutside(url: string): void {
  if (typeof window !== "undefined" && typeof window.open === "function")
    window.open(url, "_blank", "noopener");
}

export function UpdateGate({ portal = PORTAL_URL }: { portal?: string }) {
  const brand = useBrandName();
  const [offer, setOffer] = useState<UpdateOffer | null>(null);
  useEffect(() => {
    let live = true;
    void checkForUpdate(portal).then((found) => {
      if (live && found) setOffer(found);
    });
    return () => {
      live = false;
    };
  }, [portal]);

  if (!offer) return null;
  return (
    <Modal visible transparent={false} animationType="fade" onRequestClose={() => {}}>
      <View style={styles.page} testID="update-gate">
        <View style={styles.column}>
          <Text style={styles.rocket} text="🚀" />
          <Text preset="heading" style={styles.heading} text="Mise à jour disponible" />
          <Text
            style={styles.body}
            text={`Une nouvelle version de ${brand} (${offer.version}) est disponible. Vous devez la télécharger pour continuer à utiliser l'application.`}
          />
          <Button
            preset="reversed"
            testID="update-gate-download"
            text="Mettre à jour maintenant"
            style={styles.button}
            textStyle={styles.buttonText}
            onPress={() => openOutside(offer.downloadUrl)}
          />
        </View>
      </View>
    </Modal>
  );
}

const styles = StyleSheet.create({
  page: { flex: 1, backgroundColor: TINT, alignItems: "center", justifyContent: "center", padding: 28 },
  column: { width: "100%", maxWidth: 420, alignItems: "center" },
  rocket: { fontSize: 40, marginBottom: 16 },
  heading: { color: colors.palette.white, textAlign: "center", marginBottom: 12 },
  body: {
    color: colors.palette.white,
    textAlign: "center",
    fontSize: 14,
    lineHeight: 20,
    opacity: 0.92,
    marginBottom: 28,
  },
  button: { backgroundColor: colors.palette.white, alignSelf: "stretch" },
  buttonText: { color: TINT },
});
