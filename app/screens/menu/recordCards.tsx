/**
 * What the category and option-group editors share: the box of a new record and its form, and a
 * record's card, shown or being edited, with its save, "Annuler" and its removal.
 */
import type { ReactNode } from "react";
import { Text, View } from "react-native";
import { type Binding, type Live, useBinding, useShowing } from "@/hooks";
import type { StoreKey } from "@/queries/core";
import { useDraft, useDraftValue } from "@/utils/formDraft";
import { ActionButton, Box, type Confirmation, menuStyles, PlainButton } from "./menuParts";

type Write = (live: Live) => Promise<unknown>;

/**
 * The form of a new record, kept in the session's store under `key` (`["category", "new", "form"]`):
 * the editor left and come back to while its creation runs shows what is being created. Emptied
 * once that creation is recorded (`emptyIfSent`), unless something was typed since.
 */
export function useNewRecordForm<F>(key: StoreKey, empty: () => F) {
  const draft = useDraft<{ form: F }>(key, { form: empty() });
  const form = useDraftValue(draft, (kept) => kept.form);
  /** The form as it is now, for a press. */
  const current = () => draft.get().form;
  const setForm = (next: F | ((typed: F) => F)) =>
    draft.set({ form: typeof next === "function" ? (next as (typed: F) => F)(draft.get().form) : next });
  /**
   * Empties the form (to `next`, else the empty one) after the creation of `sent`, when it still
   * holds what was sent; answers whether it did.
   */
  const emptyIfSent = (sent: F, next?: F): boolean => {
    if (!Object.is(draft.get().form, sent)) return false;
    draft.set({ form: next ?? empty() });
    return true;
  };
  return { form, current, setForm, emptyIfSent };
}

/** The box of a new record: its fields, then its create button. */
export function NewRecordBox(props: {
  title: string;
  testID: string;
  label: string;
  create: Write;
  on: Binding;
  writeKey: readonly [string, string, string];
  buttonTestID: string;
  children: ReactNode;
}) {
  return (
    <Box title={props.title} testID={props.testID}>
      {props.children}
      <View style={menuStyles.row}>
        <ActionButton
          label={props.label}
          kind="filled"
          action={props.create}
          on={props.on}
          writeKey={props.writeKey}
          testID={props.buttonTestID}
        />
      </View>
    </Box>
  );
}

/**
 * A card's editing, each opening its own (a late answer never closes the editing opened since): the
 * binding of its save, and of its removal.
 */
export function useCardEditing(editing: boolean, refusals: { save: string; remove: string }) {
  const editingNow = useShowing(editing);
  const box = useBinding(editingNow, refusals.save);
  const removal = box.refusing(refusals.remove);
  return { box, removal };
}

/** A shown card's name and summary, with its "Modifier". */
export function CardHeading(props: { name: string; hint: string; onEdit: () => void }) {
  return (
    <>
      <View style={menuStyles.grow}>
        <Text style={menuStyles.name}>{props.name}</Text>
        <Text style={menuStyles.hint}>{props.hint}</Text>
      </View>
      <PlainButton label="Modifier" name={`Modifier ${props.name}`} small onPress={props.onEdit} />
    </>
  );
}

/**
 * The buttons of a card being edited: what comes before its save (`children`), its save,
 * "Annuler", and its removal, asked first. `record` is what the card writes to (`["group", id]`).
 */
export function EditingButtons(props: {
  record: readonly [string, string];
  editing: { box: Binding; removal: Binding };
  save: Write;
  saveTestID: string;
  remove: Write;
  confirm: Confirmation;
  onCancel: () => void;
  children?: ReactNode;
}) {
  const [kind, id] = props.record;
  return (
    <View style={menuStyles.row}>
      {props.children}
      <ActionButton
        label="Enregistrer"
        kind="filled"
        action={props.save}
        on={props.editing.box}
        writeKey={[kind, id, "save"]}
        testID={props.saveTestID}
      />
      <PlainButton label="Annuler" onPress={props.onCancel} />
      <ActionButton
        label="Supprimer"
        kind="danger"
        action={props.remove}
        on={props.editing.removal}
        writeKey={[kind, id, "delete"]}
        confirm={props.confirm}
      />
    </View>
  );
}
