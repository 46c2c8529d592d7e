/** The stores of the organisation, listed in the settings. */

import { useEffect, useRef } from "react";
import { Pressable, Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import { useBinding } from "@/hooks";
import type { Store } from "@/models/store";
import { refusalText, useAction, useServerLoad, useSessionClient } from "@/queries/core";
import { settingsWrites, storesQuery } from "@/queries/settings";
import { Alert } from "@/utils/Alert";
import { RED, settingsStyles as ss } from "./settingsParts";
import { storeStyles as styles } from "./storeStyles";

/** The section's body: the stores listed again each time the section opens (`reloadKey`). */
export function StoresSection({
  reloadKey,
  activeStoreId,
  onEdit,
  onAccess,
}: {
  reloadKey: number;
  activeStoreId: string | null;
  onEdit: (store: Store | null) => void;
  onAccess: (store: Store) => void;
}) {
  const stores = useServerLoad(storesQuery, { initial: [] as Store[], keepData: true });
  // Each opening of the section lists the stores again.
  const opened = useRef(reloadKey);
  const { reload } = stores;
  useEffect(() => {
    if (opened.current === reloadKey) return;
    opened.current = reloadKey;
    reload();
  }, [reloadKey, reload]);
  const client = useSessionClient();
  const section = useBinding("stores", null);
  const remove = useAction(
    async (store: Store) => {
      await settingsWrites.deleteStore(store.id);
      await client.invalidate(storesQuery.key);
    },
    section,
    {
      key: (store) => ["store", store.id, "delete"],
      failed: (refusal) =>
        Alert.alert("Erreur", refusalText(refusal, "Impossible (des commandes y sont peut-être liées)")),
      refusal: (store) => `Suppression du magasin ${store.name} refusée`,
      // The store may have been removed: the list says whether it was.
      lost: () => client.invalidate(storesQuery.key),
    },
  );
  const askRemove = (store: Store) => {
    if (store.id === activeStoreId) {
      Alert.alert(
        "Suppression impossible",
        "C'est le magasin actif de cette caisse : choisissez-en un autre d'abord.",
      );
      return;
    }
    Alert.alert("Supprimer ?", `"${store.name}" sera supprimé.`, [
      { text: "Annuler", style: "cancel" },
      { text: "Supprimer", style: "destructive", onPress: () => void remove.run(store) },
    ]);
  };

  return (
    <View style={styles.gap}>
      <Pressable
        accessibilityRole="button"
        testID="store-new"
        style={ss.redButton}
        onPress={() => onEdit(null)}
      >
        <Text style={ss.redButtonText}>+ Nouveau magasin</Text>
      </Pressable>
      <ListState
        load={{ ...stores, loading: stores.loading }}
        empty={stores.loading || stores.data.length === 0}
        emptyText={
          <Text style={[ss.grey, styles.center]}>Aucun magasin. Appuyez sur "+ Nouveau magasin".</Text>
        }
        keepOnFailure
        spinnerColor={RED}
        testID="stores"
      >
        {stores.data.map((store) => (
          <View key={store.id} style={styles.storeCard} testID={`store-card-${store.name}`}>
            <View style={ss.row}>
              <Text style={styles.storeName}>{store.name}</Text>
              {store.isActive === false ? <Text style={styles.badge}>Inactif</Text> : null}
            </View>
            {store.address ? <Text style={ss.grey}>{store.address}</Text> : null}
            {store.phone ? <Text style={ss.grey}>{store.phone}</Text> : null}
            <View style={ss.row}>
              <Pressable
                accessibilityRole="button"
                accessibilityLabel={`Modifier ${store.name}`}
                style={ss.outline}
                onPress={() => onEdit(store)}
              >
                <Text style={ss.outlineText}>Modifier</Text>
              </Pressable>
              <Pressable
                accessibilityRole="button"
                accessibilityLabel={`Equipe de ${store.name}`}
                style={ss.outline}
                onPress={() => onAccess(store)}
              >
                <Text style={ss.outlineText}>Equipe</Text>
              </Pressable>
              <Pressable
                accessibilityRole="button"
                accessibilityLabel={`Supprimer ${store.name}`}
                accessibilityState={{ disabled: remove.pendingFor(store), busy: remove.pendingFor(store) }}
                disabled={remove.pendingFor(store)}
                style={[ss.outline, ss.danger]}
                onPress={() => askRemove(store)}
              >
                <Text style={[ss.outlineText, ss.dangerText]}>Supprimer</Text>
              </Pressable>
            </View>
          </View>
        ))}
      </ListState>
    </View>
  );
}
