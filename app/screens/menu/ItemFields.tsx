/** The fields of an article, shared by the new-article form and the article sheet; and the picture button. */
import { View } from "react-native";
import { SelectField } from "@/components/SelectField";
import { useBinding } from "@/hooks";
import type { Category } from "@/models/catalogue";
import { type ItemForm, PACKAGING_LABEL } from "@/models/menuEditor";
import { type MenuImageTarget, pickAndUploadMenuImage } from "@/services/upload/uploadImage";
import { ActionButton, MenuField, MenuSwitch, menuStyles, Thumb } from "./menuParts";

/** "Choisir une photo": the uploaded picture's address replaces the field's text; a cancel changes nothing. */
export function PhotoButton(props: {
  target: MenuImageTarget;
  onUrl: (url: string) => void;
  testID?: string;
}) {
  // The picture goes to the form the button is in, while it is shown: once the form has gone, the
  // picture had nowhere to go, so its failure needs no word.
  const form = useBinding("photo", null);
  return (
    <ActionButton
      label="Choisir une photo"
      testID={props.testID}
      on={form}
      writeKey={["photo", props.testID ?? props.target, "upload"]}
      action={async (live) => {
        const url = await pickAndUploadMenuImage(props.target);
        if (url && live()) props.onUrl(url);
      }}
    />
  );
}

export function ItemFields(props: {
  form: ItemForm;
  onChange: (next: (previous: ItemForm) => ItemForm) => void;
  menu: Category[];
  target: MenuImageTarget;
  testPrefix: string;
}) {
  const { form, onChange, testPrefix } = props;
  const set =
    <K extends keyof ItemForm>(key: K) =>
    (value: ItemForm[K]) =>
      onChange((f) => ({ ...f, [key]: value }));
  return (
    <View style={{ gap: 10 }}>
      <SelectField
        language="fr"
        label="Catégorie"
        value={form.categoryId}
        options={props.menu.map((c) => ({ value: c.id, label: c.name }))}
        onSelect={set("categoryId")}
        testID={`${testPrefix}-category`}
      />
      <MenuField label="Nom" value={form.name} onChange={set("name")} testID={`${testPrefix}-name`} />
      <MenuField
        label="Description"
        value={form.description}
        onChange={set("description")}
        testID={`${testPrefix}-description`}
      />
      <View style={menuStyles.row}>
        <View style={menuStyles.grow}>
          <MenuField
            label="Prix"
            value={form.price}
            onChange={set("price")}
            keyboardType="decimal-pad"
            testID={`${testPrefix}-price`}
          />
        </View>
        <View style={menuStyles.grow}>
          <MenuField
            label={PACKAGING_LABEL}
            value={form.packagingPrice}
            onChange={set("packagingPrice")}
            keyboardType="decimal-pad"
            placeholder="0"
            testID={`${testPrefix}-packaging`}
          />
        </View>
      </View>
      <MenuSwitch label="Livrable en livraison" value={form.isDeliverable} onChange={set("isDeliverable")} />
      <View style={[menuStyles.row, { alignItems: "flex-end" }]}>
        <Thumb uri={form.mediaUrl.trim() || null} size={44} />
        <View style={menuStyles.grow}>
          <MenuField
            label="URL photo / vidéo"
            value={form.mediaUrl}
            onChange={set("mediaUrl")}
            autoCapitalize="none"
            testID={`${testPrefix}-media`}
          />
        </View>
        <PhotoButton target={props.target} onUrl={set("mediaUrl")} testID={`${testPrefix}-photo`} />
      </View>
    </View>
  );
}
