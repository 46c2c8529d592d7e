import { Image, type ImageStyle, type StyleProp, View, type ViewProps, type ViewStyle } from "react-native";
import car from "@/assets/icons/car.svg";
import check from "@/assets/icons/check.svg";
import home from "@/assets/icons/home.svg";
import menu from "@/assets/icons/menu.svg";
import { colors } from "@/theme/colors";

/** The icon set: 24 × 24 pictures of one colour, tinted when drawn. */
export const iconRegistry = { home, car, check, menu } as const;

export type IconTypes = keyof typeof iconRegistry;

export interface IconProps extends Omit<ViewProps, "style"> {
  icon: IconTypes;
  /** Tint; the text colour when absent. */
  color?: string;
  /** Width and height in points. */
  size?: number;
  style?: StyleProp<ImageStyle>;
  containerStyle?: StyleProp<ViewStyle>;
}

export function Icon(props: IconProps) {
  const { icon, color = colors.text, size, style: $imageStyleOverride, containerStyle, ...viewProps } = props;
  const $imageStyle: StyleProp<ImageStyle> = [
    $imageStyleBase,
    { tintColor: color },
    size !== undefined && { width: size, height: size },
    $imageStyleOverride,
  ];
  return (
    <View {...viewProps} style={containerStyle}>
      <Image style={$imageStyle} source={{ uri: iconRegistry[icon] }} />
    </View>
  );
}

const $imageStyleBase: ImageStyle = { width: 24, height: 24, resizeMode: "contain" };
