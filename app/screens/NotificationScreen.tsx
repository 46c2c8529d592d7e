import { Fragment, useRef } from "react";
import { ActivityIndicator, Pressable, StyleSheet, Text, View } from "react-native";
import { ColumnPage } from "@/components/ColumnPage";
import { FieldInput } from "@/components/FieldInput";
import { ListState } from "@/components/ListState";
import { Radio, RadioGroup } from "@/components/RadioGroup";
import { useAuth } from "@/context/AuthContext";
import { useBinding, useOpened } from "@/hooks/useBinding";
import { errorText, useAction, useIntent, useServerLoad } from "@/queries/core";
import {
  createNotificationTemplate,
  deleteNotificationTemplate,
  messageTypesQuery,
  messagingWrites,
  type NotificationTemplate,
  readCustomers,
  type SendNotificationResult,
  sendNotification,
  updateNotificationTemplate,
} from "@/queries/messaging";
import { usePendingArgs } from "@/queries/pending";
import { recordedBody, useSentWords } from "@/queries/sentWords";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { useDraft, useDraftValue } from "@/utils/formDraft";
import { isBlankText } from "@/utils/typedNumber";
import { broadcastConfirmation, queuedText, reachableCustomers } from "./notificationRules";

/** The message as typed, and the type it was taken from. */
interface MessageForm {
  message: string;
  typeId: string | null;
}

const NO_MESSAGE: MessageForm = { message: "", typeId: null };

interface EditorState {
  id: string | null;
  emoji: string;
  name: string;
  defaultText: string;
}

/** "Notifications clients": one message to every customer on WhatsApp, from a message type or typed. */
export function NotificationScreen() {
  const { currentUser } = useAuth();
  const admin = currentUser?.role === "ADMIN";
  const templates = useServerLoad(messageTypesQuery(), {
    initial: [] as NotificationTemplate[],
    fallbackError: "Impossible de charger les types",
  });
  // Someone who is not an administrator sees the active types only.
  const types = admin ? templates.data : templates.data.filter((t) => t.isActive);
  // The message as typed is kept in the session's store: the screen closed and reopened while its
  // send runs shows it, until the message it holds is sent.
  const draft = useDraft<MessageForm>(["notification", "new"], NO_MESSAGE);
  const selectedId = useDraftValue(draft, (form) => form.typeId);
  const blank = useDraftValue(draft, (form) => isBlankText(form.message));
  // Each editor opened is its own: a save's answer closes the editor only while it is the one shown.
  const opened = useOpened<EditorState>();
  const { value: editor, setValue: setEditor, open: openOn } = opened;
  // An editor opened while its type is being saved shows the values being saved.
  const pendingArgs = usePendingArgs();
  const openEditor = (state: EditorState | null) => {
    const key = state ? (state.id ? messagingWrites.saveType(state.id) : messagingWrites.createType()) : null;
    openOn((key && pendingArgs<[EditorState]>(key)?.[0]) || state);
  };
  const editorBinding = useBinding(
    opened.target,
    editor ? `Enregistrement du type ${editor.name.trim()} refusé` : null,
  );
  const page = useBinding("notifications", "Envoi de la notification refusé");
  const selectedRef = useRef(selectedId);
  selectedRef.current = selectedId;
  /** The message `text` is sent: the form empties, unless it was corrected since (it stays, with its type). */
  const messageSent = (text: string) => {
    if (draft.get().message.trim() === text) draft.reset();
  };

  // One broadcast, its key kept in the session's store until its outcome is known: pressed again
  // after a lost answer, what was sent is read back first, and a message sent is never sent twice.
  const broadcastKey = messagingWrites.broadcast();
  const sentText = useSentWords(broadcastKey);
  const sendIntent = useIntent(broadcastKey, {
    recorded: (answer) => {
      const queued = recordedBody<SendNotificationResult>(answer)?.queued ?? 0;
      Alert.alert("Notification envoyée", `Le message était déjà envoyé. ${queuedText(queued)}`);
      const sent = sentText.read();
      if (sent !== null) messageSent(sent);
    },
  });
  const send = useAction(
    async (text: string) => {
      const result = await sendIntent.send(text, (key) => {
        sentText.keep(text);
        return sendNotification(text, key);
      });
      // Sent: the form empties whether or not the screen is still shown.
      if (result !== undefined) messageSent(text);
      return result === undefined ? null : { text, result };
    },
    page,
    {
      key: broadcastKey,
      done: (sent) => {
        if (!sent) return;
        Alert.alert("Notification envoyée", queuedText(sent.result?.queued ?? 0));
      },
      failed: (error) => Alert.alert("Erreur", errorText(error, "Envoi impossible")),
    },
  );

  // The confirmation shows the text the field holds when it opens, and "Envoyer" sends that text:
  // a message corrected while the count was asked is the one confirmed and sent.
  const askToSend = (count: number) => {
    const text = draft.get().message.trim();
    if (text === "") return;
    const ask = broadcastConfirmation(count);
    Alert.alert(ask.title, `${ask.message}\n\n${text}`, [
      { text: "Annuler", style: "cancel" },
      {
        text: "Envoyer",
        onPress: () => {
          if (draft.get().message.trim() === text) void send.run(text);
          else askToSend(count);
        },
      },
    ]);
  };

  // The number of customers is asked for first, so that the confirmation can show it.
  const confirm = useAction(
    async () => (isBlankText(draft.get().message) ? null : reachableCustomers(await readCustomers())),
    page.refusing(null),
    {
      key: messagingWrites.count(),
      done: (count) => {
        if (count !== null) askToSend(count);
      },
      // A read: nothing was sent yet, and it can be asked again; the message stays as typed.
      failed: (error) =>
        Alert.alert(
          "Clients non chargés",
          `Le nombre de clients à prévenir n'a pas pu être lu : ${errorText(error, "réessayez.")} Rien n'a été envoyé.`,
          [
            { text: "Annuler", style: "cancel" },
            { text: "Réessayer", onPress: () => void confirm.run() },
          ],
        ),
    },
  );

  // A new type is one intent until its outcome is known, whatever opening of the editor sends it.
  const createKey = messagingWrites.createType();
  const createIntent = useIntent(createKey, {
    recorded: (answer) => {
      const created = recordedBody<NotificationTemplate>(answer);
      Alert.alert("Type enregistré", `Le type ${created?.name ?? ""} est créé.`);
      templates.reload();
      setEditor((open) => (open && open.id === null ? null : open));
    },
  });
  const save = useAction(
    async (state: EditorState) => {
      if (state.id) {
        const updated = await updateNotificationTemplate(state.id, {
          name: state.name,
          emoji: state.emoji,
          defaultText: state.defaultText,
        });
        templates.setData((list) => list.map((t) => (t.id === state.id ? updated : t)));
      } else {
        const body = {
          name: state.name,
          emoji: state.emoji,
          defaultText: state.defaultText,
          sortOrder: types.length,
        };
        const created = await createIntent.send(body, (key) => createNotificationTemplate(body, key));
        if (created === undefined) return false;
        templates.setData((list) => [...list, created]);
      }
      return true;
    },
    editorBinding,
    {
      key: (state) => (state.id ? messagingWrites.saveType(state.id) : createKey),
      done: (saved) => {
        if (saved) setEditor(null);
      },
      failed: (error) => Alert.alert("Erreur", errorText(error, "Sauvegarde impossible")),
    },
  );

  const remove = useAction(
    async (id: string) => {
      await deleteNotificationTemplate(id);
      templates.setData((list) => list.filter((t) => t.id !== id));
      if (selectedRef.current === id) draft.reset();
      setEditor((open) => (open?.id === id ? null : open));
    },
    page,
    {
      key: (id) => messagingWrites.removeType(id),
      failed: (error) => Alert.alert("Erreur", errorText(error, "Suppression impossible")),
      refusal: (id) => `Suppression du type ${types.find((t) => t.id === id)?.name ?? ""} refusée`,
    },
  );

  const askDelete = (id: string) =>
    Alert.alert("Supprimer ce type ?", "Cette action est irréversible.", [
      { text: "Annuler", style: "cancel" },
      { text: "Supprimer", style: "destructive", onPress: () => void remove.run(id) },
    ]);

  const sending = send.busy || confirm.busy;
  return (
    <ColumnPage title="Notifications clients" lead="Envoyez un message à tous les clients WhatsApp.">
      <View style={styles.box}>
        <View style={styles.boxHead}>
          <Text style={styles.boxTitle}>Type de message</Text>
          {admin ? (
            <Pressable
              accessibilityRole="button"
              onPress={() => openEditor({ id: null, emoji: "📢", name: "", defaultText: "" })}
              testID="template-add"
            >
              <Text style={styles.add}>+ Ajouter</Text>
            </Pressable>
          ) : null}
        </View>
        <ListState
          load={templates}
          empty={types.length === 0}
          emptyText={<Text style={styles.hint}>Aucun type configuré.</Text>}
          failure="Impossible de charger les types"
          testID="templates"
        >
          <RadioGroup label="Type de message" style={styles.chips}>
            {types.map((t) => (
              <Fragment key={t.id}>
                <Radio
                  chosen={selectedId === t.id}
                  onPress={() => draft.set({ typeId: t.id, message: t.defaultText })}
                  onLongPress={
                    admin
                      ? () =>
                          openEditor({ id: t.id, emoji: t.emoji, name: t.name, defaultText: t.defaultText })
                      : undefined
                  }
                  style={[styles.chip, selectedId === t.id && styles.chipOn]}
                  testID={`template-${t.id}`}
                >
                  <Text style={[styles.chipText, selectedId === t.id && styles.chipTextOn]}>
                    {`${t.emoji} ${t.name}`}
                  </Text>
                </Radio>
                {admin ? (
                  // The long press's way for the keyboard and for whoever does not know of it.
                  <Pressable
                    accessibilityRole="button"
                    accessibilityLabel={`Modifier le type ${t.name}`}
                    onPress={() =>
                      openEditor({ id: t.id, emoji: t.emoji, name: t.name, defaultText: t.defaultText })
                    }
                    style={styles.chipEdit}
                    testID={`template-edit-${t.id}`}
                  >
                    <Text style={styles.chipText}>✎</Text>
                  </Pressable>
                ) : null}
              </Fragment>
            ))}
          </RadioGroup>
        </ListState>
        {admin ? <Text style={styles.hint}>Appui long pour modifier un type.</Text> : null}
      </View>

      <View style={styles.box}>
        <Text style={styles.boxTitle}>Message</Text>
        <FieldInput
          multiline
          text={draft.text("message")}
          placeholder="Rédigez votre message…"
          placeholderTextColor={colors.faint}
          style={styles.message}
          accessibilityLabel="Message"
          testID="notification-message"
        />
        <Pressable
          accessibilityRole="button"
          accessibilityLabel="Envoyer à tous les clients"
          accessibilityState={{ disabled: blank || sending, busy: sending }}
          disabled={blank || sending}
          onPress={() => void confirm.run()}
          style={[styles.send, (blank || sending) && styles.dimmed]}
          testID="notification-send"
        >
          {send.busy ? (
            <ActivityIndicator accessibilityLabel="En cours" color={colors.onTint} />
          ) : (
            <Text style={styles.sendText}>Envoyer à tous les clients</Text>
          )}
        </Pressable>
      </View>

      {admin && editor ? (
        <TypeEditor
          state={editor}
          onChange={setEditor}
          saving={save.pendingFor(editor) || (editor.id !== null && remove.pendingFor(editor.id))}
          onCancel={() => openEditor(null)}
          onSave={() => {
            if (!isBlankText(editor.name) && !isBlankText(editor.defaultText)) void save.run(editor);
          }}
          onDelete={editor.id ? () => askDelete(editor.id as string) : undefined}
        />
      ) : null}
    </ColumnPage>
  );
}

function TypeEditor(props: {
  state: EditorState;
  onChange: (state: EditorState) => void;
  saving: boolean;
  onCancel: () => void;
  onSave: () => void;
  onDelete?: () => void;
}) {
  const { state } = props;
  const set = (patch: Partial<EditorState>) => props.onChange({ ...state, ...patch });
  return (
    <View style={styles.box} testID="template-editor">
      <Text style={styles.boxTitle}>{state.id ? "Modifier le type" : "Nouveau type"}</Text>
      <Text style={styles.label}>Emoji</Text>
      <FieldInput
        value={state.emoji}
        onChangeText={(emoji) => set({ emoji })}
        style={styles.input}
        accessibilityLabel="Emoji"
      />
      <Text style={styles.label}>Nom</Text>
      <FieldInput
        value={state.name}
        onChangeText={(name) => set({ name })}
        style={styles.input}
        accessibilityLabel="Nom"
        testID="template-name"
      />
      <Text style={styles.label}>Texte par défaut</Text>
      <FieldInput
        multiline
        value={state.defaultText}
        onChangeText={(defaultText) => set({ defaultText })}
        style={[styles.input, styles.multi]}
        accessibilityLabel="Texte par défaut"
        testID="template-text"
      />
      {props.saving ? (
        <ActivityIndicator accessibilityLabel="En cours" color={colors.tint} />
      ) : (
        <View style={styles.editorButtons}>
          <Pressable
            accessibilityRole="button"
            onPress={props.onCancel}
            style={[styles.button, styles.cancel]}
          >
            <Text style={styles.cancelText}>Annuler</Text>
          </Pressable>
          <Pressable
            accessibilityRole="button"
            onPress={props.onSave}
            style={[styles.button, styles.save]}
            testID="template-save"
          >
            <Text style={styles.sendText}>Enregistrer</Text>
          </Pressable>
        </View>
      )}
      {state.id && props.onDelete && !props.saving ? (
        <Pressable
          accessibilityRole="button"
          onPress={props.onDelete}
          style={styles.delete}
          testID="template-delete"
        >
          <Text style={styles.deleteText}>Supprimer</Text>
        </Pressable>
      ) : null}
    </View>
  );
}

const styles = StyleSheet.create({
  box: {
    backgroundColor: colors.card,
    borderRadius: 14,
    padding: 18,
    gap: 10,
    borderWidth: 1,
    borderColor: colors.line,
  },
  boxHead: { flexDirection: "row", justifyContent: "space-between", alignItems: "center" },
  boxTitle: { fontSize: 16, fontWeight: "700", color: colors.heading },
  add: { fontSize: 15, fontWeight: "700", color: colors.tint },
  hint: { fontSize: 13, color: colors.muted },
  chips: { flexDirection: "row", flexWrap: "wrap", gap: 8 },
  chip: {
    paddingHorizontal: 14,
    paddingVertical: 8,
    borderRadius: 18,
    backgroundColor: colors.palette.gray100,
    borderWidth: 1,
    borderColor: colors.line,
  },
  chipOn: { backgroundColor: colors.tint, borderColor: colors.tint },
  chipText: { fontSize: 14, color: colors.body },
  chipEdit: { justifyContent: "center", paddingHorizontal: 6, marginLeft: -4 },
  chipTextOn: { color: colors.onTint, fontWeight: "700" },
  message: {
    minHeight: 120,
    borderWidth: 1,
    borderColor: colors.line,
    borderRadius: 10,
    padding: 12,
    fontSize: 15,
    color: colors.heading,
    textAlignVertical: "top",
  },
  send: { backgroundColor: colors.tint, borderRadius: 10, paddingVertical: 13, alignItems: "center" },
  sendText: { color: colors.onTint, fontSize: 15, fontWeight: "700" },
  dimmed: { opacity: 0.5 },
  label: { fontSize: 14, fontWeight: "600", color: colors.body },
  input: {
    borderWidth: 1,
    borderColor: colors.line,
    borderRadius: 10,
    paddingHorizontal: 12,
    paddingVertical: 10,
    fontSize: 15,
    color: colors.heading,
  },
  multi: { minHeight: 90, textAlignVertical: "top" },
  editorButtons: { flexDirection: "row", gap: 10 },
  button: { flex: 1, borderRadius: 10, paddingVertical: 12, alignItems: "center" },
  cancel: { backgroundColor: colors.palette.gray100 },
  cancelText: { color: colors.body, fontSize: 15, fontWeight: "700" },
  save: { backgroundColor: colors.tint },
  delete: { alignItems: "center", paddingVertical: 8 },
  deleteText: { color: colors.loss, fontSize: 15, fontWeight: "700" },
});
