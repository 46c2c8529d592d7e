// Every French (and the one English) refusal text of the back-end, in one place.
#pragma once

namespace msg {
// Framework
inline constexpr const char* kTooLarge = "Requête trop volumineuse";
// The wait it names is written into the text. Nothing in this file ties it to a setting, so a
// change to the throttle's window has to change this sentence as well.
inline constexpr const char* kThrottled = "Trop de tentatives — réessayez dans 10 minutes";
// HttpServer answers with this text and status 500 on any exception other than ApiError and
// DiskFullError, after logging the exception's own message. A test fault that carries no status
// and no error text also becomes 500 with this text. Either way the caller sees this sentence and
// never the internal detail.
inline constexpr const char* kInternal = "Erreur interne du serveur";
// Sent with 404 from two places. handle uses it when the method is known but the path falls under
// no mount. serve uses it when the mount's router finds no route of that shape.
inline constexpr const char* kUnknownRoute = "Route inconnue";
// Raised with 415 only for POST, PUT and PATCH on mounts whose jsonBody is set, and only when a
// body is present. "application/json; charset=utf-8" passes, and so does a missing Content-Type.
// "text/plain" is refused. A multipart form counts as a body whatever the length of req.body.
inline constexpr const char* kJsonExpected = "Type de contenu non pris en charge : application/json attendu";
// handle answers 405 with this text for any method outside GET, POST, PUT, PATCH and DELETE,
// before looking at the path. So a HEAD on an unmounted path gets 405, not 404. serve also uses it
// when the router knows the path but not for this method.
inline constexpr const char* kMethodNotAllowed = "Méthode non autorisée";
// serve checks this before the form, the size limit and the route match, so a gzip body on an
// unknown route still gets this 415 rather than a 404. The coding is trimmed and lowered first:
// "GZIP" is refused, while "identity" or an empty value passes.
inline constexpr const char* kCompressedBody =
    "Corps de requête compressé non pris en charge : envoyez-le sans Content-Encoding";
// serve falls back to this 507 text on a DiskFullError, after logging the error with a "disk full:
// " prefix. A matched route that sets its own diskFull text replaces it. An error raised before
// the route match still gets this one.
inline constexpr const char* kDiskFull =
    "Disque du serveur plein : rien n'a été enregistré. Libérez de l'espace disque puis réessayez";
// The string is split over two adjacent literals that the compiler joins. The space at the end of
// the first piece belongs to the sentence, and dropping it would run two words together.
inline constexpr const char* kDiskFullSale =
    "Disque du serveur plein : la vente n'est pas enregistrée (rien n'a été enregistré). Libérez de l'espace disque "
    "puis réessayez";
// parseBody turns any exception from the parser into this refusal. An empty body never reaches the
// parser and counts as {}, so only text that is present and not valid JSON gets it.
inline constexpr const char* kInvalidJson = "Corps de requête JSON invalide";
// Valid JSON that is not an object, such as [1,2], "x" or 42, passes the parse and is refused
// here. After this check, handlers can read the body as an object.
inline constexpr const char* kBodyNotObject = "Le corps de la requête doit être un objet JSON";
inline constexpr const char* kBadPath = "Chemin de requête invalide";
inline constexpr const char* kAuthRequired = "Authentification requise";
inline constexpr const char* kSessionExpired = "Session expirée — reconnectez-vous";
inline constexpr const char* kOrgOnly = "Accès réservé aux comptes d'une organisation";
inline constexpr const char* kAdminOnly = "Accès réservé aux administrateurs";
inline constexpr const char* kSuperOnly = "Accès réservé à l'opérateur de la plateforme";
inline constexpr const char* kStoreDenied = "Vous n'avez pas accès à ce magasin";

// Sign-in and accounts
inline constexpr const char* kBadCredentials = "E-mail ou mot de passe incorrect";
inline constexpr const char* kUnknownOrgCode = "Code organisation inconnu";
// Split over two lines like the other long texts. The colon and the space before it sit inside the
// first literal, so the joined sentence keeps French spacing.
inline constexpr const char* kEmailInManyOrgs =
    "Cet e-mail existe dans plusieurs organisations : saisissez le code organisation";
inline constexpr const char* kAccountDisabled = "Ce compte est désactivé";
inline constexpr const char* kOrgSuspended = "Cette organisation est suspendue";
inline constexpr const char* kBadPin = "PIN incorrect";
inline constexpr const char* kPinOrgRequired = "Code organisation requis pour la connexion par PIN";
inline constexpr const char* kBootstrapClosed =
    "Bootstrap admin is no longer available — un administrateur existe déjà pour cet espace.";
inline constexpr const char* kNameRequired = "Nom requis";
inline constexpr const char* kInvalidEmail = "Adresse e-mail invalide";
// The rule is spelled out in the text: 8 characters at least, with upper case, lower case, a digit
// and a symbol. Nothing here links it to the check itself, so a change to the password rule must
// be mirrored in this sentence.
inline constexpr const char* kWeakPassword =
    "Mot de passe trop faible : 8 caractères minimum, avec majuscule, minuscule, chiffre et symbole";
// The range of 4 to 6 digits lives only in the wording here. A change to the accepted PIN length
// has to be made in this text too.
inline constexpr const char* kPinFormat = "Le PIN doit comporter 4 à 6 chiffres";
inline constexpr const char* kCurrentPasswordRequired = "Mot de passe actuel requis";
inline constexpr const char* kCurrentPasswordWrong = "Mot de passe actuel incorrect";
inline constexpr const char* kNothingToChange = "Rien à modifier";
inline constexpr const char* kPinTaken = "Ce PIN est déjà utilisé par un autre compte";
inline constexpr const char* kOperatorNoPin = "Un compte plateforme n'a pas de PIN";
inline constexpr const char* kEmailTaken = "Un compte utilise déjà cet e-mail";
inline constexpr const char* kRoleReserved = "Seul l'opérateur de la plateforme peut attribuer ce rôle";
inline constexpr const char* kRoleInvalid = "Rôle invalide";
inline constexpr const char* kCannotDisableSelf = "Vous ne pouvez pas désactiver votre propre compte";
inline constexpr const char* kLastAdmin = "Il faut garder au moins un administrateur actif";

// Settings
inline constexpr const char* kRewardThreshold = "Le seuil de récompense doit être un entier d'au moins 1";
// The bounds 1 and 30 are written into the text and are not derived from any constant in this
// file.
inline constexpr const char* kWhatsappLimit = "Le plafond WhatsApp doit être compris entre 1 et 30";
// Names the #RRGGBB shape: a hash followed by six hexadecimal digits, two for each colour channel.
inline constexpr const char* kColour = "Couleur invalide (format #RRGGBB)";
inline constexpr const char* kClosedDateTaken = "Ce jour est déjà marqué fermé";
inline constexpr const char* kWeekday = "Jour de semaine invalide ou en double";
inline constexpr const char* kHourFormat = "Heure invalide (format HH:mm)";
// AAAA-MM-JJ is the French placeholder for a four-digit year, then a two-digit month, then a
// two-digit day.
inline constexpr const char* kDateFormat = "Date invalide (format AAAA-MM-JJ)";

// Stores
inline constexpr const char* kStoreNameRequired = "Le nom du magasin est requis";
inline constexpr const char* kStoreInUse =
    "Impossible de supprimer ce magasin : des commandes, périodes de travail, caisses, tables ou mouvements de stock y sont liés";
inline constexpr const char* kStoreInactive = "Ce magasin est inactif";
inline constexpr const char* kPriceInvalid = "Prix invalide";

// Catalogue
inline constexpr const char* kCategoryNameRequired = "Le nom de la catégorie est requis";
inline constexpr const char* kSortOrderInvalid = "Ordre d'affichage invalide";
inline constexpr const char* kCategoryNotEmpty =
    "La catégorie contient encore des articles — déplacez-les ou supprimez-les d'abord";
inline constexpr const char* kCategoryRequired = "Catégorie requise";
inline constexpr const char* kItemNameRequired = "Nom de l'article requis";
inline constexpr const char* kGroupNameRequired = "Le nom du groupe est requis";
inline constexpr const char* kOptionNameRequired = "Le nom de l'option est requis";
inline constexpr const char* kAdjustmentInvalid = "Supplément invalide";
inline constexpr const char* kFileTypeRefused = "Type de fichier non accepté";

// Orders
inline constexpr const char* kOrderNotOpen = "Cette commande n'est plus ouverte (payée ou annulée)";
inline constexpr const char* kOrderDeliveredNoAppend = "Cette commande est déjà livrée : faites une nouvelle vente";
inline constexpr const char* kNoItemsToAdd = "Aucun article à ajouter";
inline constexpr const char* kOnlyPendingCancel = "Seule une commande en attente peut être annulée";
inline constexpr const char* kDeliveredAuto =
    "Le statut « Livrée » est fixé automatiquement quand tous les plats sont prêts";
inline constexpr const char* kSessionRunningCancel =
    "Une session de billard est en cours sur cette commande — arrêtez-la d'abord";
inline constexpr const char* kOrderCancelled = "Commande annulée";
inline constexpr const char* kCancelledNoPay = "Une commande annulée ne peut pas être encaissée";
inline constexpr const char* kSessionRunningPay = "Une session de billard est en cours — arrêtez-la avant d'encaisser";
inline constexpr const char* kPaymentMethodRequired = "Mode de paiement requis";
inline constexpr const char* kPaymentMethodInvalid = "Mode de paiement invalide";
inline constexpr const char* kPaymentsSum = "La somme des paiements ne correspond pas au total";
inline constexpr const char* kUnpaidNoPayment = "Une commande non payée ne porte pas de paiement";
inline constexpr const char* kShiftClosedForOrder =
    "La période de travail de cette caisse est fermée — rouvrez la caisse";
inline constexpr const char* kShiftOtherStore = "La période de travail appartient à un autre magasin";
inline constexpr const char* kShiftOtherDevice = "La période de travail n'appartient pas à cette caisse";
inline constexpr const char* kCustomerNameRequired = "Nom du client requis";
inline constexpr const char* kOrderAlreadyPaid = "Commande déjà payée";
inline constexpr const char* kUndoInClosedShift =
    "Ce paiement a été encaissé dans une période de travail déjà fermée : une caisse fermée ne change plus, le "
    "paiement ne peut pas être annulé";
inline constexpr const char* kCancelInClosedShift =
    "Cette commande a été encaissée dans une période de travail déjà fermée : une caisse fermée ne change plus, la "
    "commande ne peut pas être annulée";
inline constexpr const char* kNoOrderForKey = "Aucune commande enregistrée avec cette clé";
inline constexpr const char* kDeliveryFeeInvalid = "Frais de livraison invalides";

// Shifts
inline constexpr const char* kOpeningCashInvalid = "Fond de caisse invalide";
inline constexpr const char* kShiftAlreadyOpen =
    "Une période de travail ouverte existe déjà pour cette caisse (already open)";
inline constexpr const char* kShiftAlreadyClosed = "Cette période de travail est déjà fermée";
inline constexpr const char* kClosingCashInvalid = "Montant compté invalide";
inline constexpr const char* kShiftClosed = "Cette période de travail est fermée";
inline constexpr const char* kAmountInvalid = "Montant invalide";
inline constexpr const char* kReasonRequired = "Motif requis";

inline constexpr const char* kDeviceKeyRequired = "Identifiant de caisse requis";
inline constexpr const char* kDeviceNameRequired = "Nom de la caisse requis";

// Tables
inline constexpr const char* kTableNameRequired = "Le nom de la table est requis";
inline constexpr const char* kTierInvalid = "Palier invalide";
// Followed by the tier's place in the list sent (first = 1) and kTierOverADayEnd.
inline constexpr const char* kTierOverADay = "Palier ";
inline constexpr const char* kTierOverADayEnd = " : 24 heures au plus";
// The text gives its own reason: the one-hour tier is the base for prorating sessions shorter than
// an hour.
inline constexpr const char* kTierOneHour = "Un palier pour 1h est requis (sert de base au prorata sous 1h)";
inline constexpr const char* kTableStoreFixed = "Une table ne peut pas changer de magasin";
inline constexpr const char* kTableBusyDelete = "Une session est en cours sur cette table — arrêtez-la d'abord.";
inline constexpr const char* kBilliardOff = "Le billard n'est pas activé pour cette organisation";
inline constexpr const char* kTableBusy = "Cette table est déjà occupée";
inline constexpr const char* kSessionOver = "Cette session est déjà terminée";
inline constexpr const char* kNotInQueue = "Ce client n'est plus dans la file d'attente";
inline constexpr const char* kQueueOrderLinked = "Une commande est déjà liée à ce client";
inline constexpr const char* kPastDay = "Impossible de réserver pour un jour passé";
inline constexpr const char* kReservationDone = "Cette réservation est déjà traitée";
inline constexpr const char* kEntryNotWaiting =
    "Ce client a déjà été placé ou retiré de la file : aucune table n'a été démarrée";
inline constexpr const char* kReservationNotPending =
    "Cette réservation a déjà été démarrée, annulée ou marquée absente : aucune table n'a été démarrée";
inline constexpr const char* kOrderHasSession =
    "Une table est déjà en cours sur cette commande : arrêtez-la avant d'en démarrer une autre";
inline constexpr const char* kTableOtherStore = "Cette table appartient à un autre magasin";

// Platform
inline constexpr const char* kSlugInvalid = "Code de connexion invalide (lettres minuscules, chiffres et tirets)";
inline constexpr const char* kSlugTaken = "Code de connexion déjà utilisé";
inline constexpr const char* kSlugFixed = "Le code de connexion ne peut pas être modifié";
inline constexpr const char* kDomainInvalid = "Nom de domaine invalide";
inline constexpr const char* kDomainTaken = "Ce domaine est déjà utilisé";
// Ends in a colon and a space, so whatever is joined after it reads as the end of the sentence
// with no separator needed.
inline constexpr const char* kUnknownFeature = "Fonctionnalité inconnue : ";

// Stock
inline constexpr const char* kIngredientNameTaken = "Un ingrédient porte déjà ce nom";
inline constexpr const char* kFamilyInUse = "Impossible de changer le type d'unité : l'ingrédient est déjà utilisé";
inline constexpr const char* kSupplierNameRequired = "Le nom du fournisseur est requis";
inline constexpr const char* kIngredientNameRequired = "Le nom de l'ingrédient est requis";
inline constexpr const char* kQuantityInvalid = "Quantité invalide";
inline constexpr const char* kUnitMismatch = "Unité incompatible avec l'ingrédient";
inline constexpr const char* kRecipeLineNotFound = "Ligne de recette introuvable";
inline constexpr const char* kSelfStockedClash = "Un ingrédient de ce nom existe déjà dans une autre famille";
inline constexpr const char* kCostInvalid = "Coût invalide";
inline constexpr const char* kRestockCostTooLarge = "Le coût total du réapprovisionnement dépasse le plafond autorisé";
inline constexpr const char* kSelfComposition = "Un ingrédient ne peut pas entrer dans sa propre composition";
inline constexpr const char* kIngredientMismatch = "Ingrédient incohérent";
inline constexpr const char* kNoComposition = "Cet ingrédient n'a pas de composition";

// Loyalty
inline constexpr const char* kCardNotFound = "Carte introuvable";
// The minimum of 7 digits is stated only in this text. Any change to the phone check must be
// repeated here.
inline constexpr const char* kPhoneInvalid = "Numéro invalide (minimum 7 chiffres)";
// Ends in a colon and a space, like kUnknownFeature, so the text joined after it needs no
// separator.
inline constexpr const char* kPhoneHasCard = "Ce numéro a déjà une carte : ";
inline constexpr const char* kPointsInvalid = "Nombre de points invalide";
inline constexpr const char* kCardUnassigned = "Carte non attribuée";
inline constexpr const char* kCardDisabled = "Carte désactivée";
inline constexpr const char* kCardAssigned = "Carte déjà attribuée";
// Ends in a space after "commande", so what follows it is written straight on.
inline constexpr const char* kPurchaseDone = "Achat déjà enregistré pour la commande ";
inline constexpr const char* kNoReward = "Aucun cadeau disponible pour cette carte";
inline constexpr const char* kPhoneTaken = "Ce numéro appartient déjà à un autre client";
inline constexpr const char* kWhatsappOff = "WhatsApp n'est pas activé pour cette organisation";

// Uploads and media
inline constexpr const char* kUploadIncomplete = "Formulaire d'envoi incomplet";
inline constexpr const char* kUploadKey = "Clé d'envoi invalide";
inline constexpr const char* kUploadSignature = "Signature invalide";
inline constexpr const char* kUploadExpired = "Signature expirée";
inline constexpr const char* kUploadUsed = "Envoi déjà effectué";
inline constexpr const char* kUploadContent = "Contenu de fichier non reconnu";
inline constexpr const char* kFileTooLarge = "Fichier trop volumineux";
// Both limits must hold. An image of 10 000 by 6 000 pixels has each side under 12 000 but is 60
// million pixels, so it is refused.
inline constexpr const char* kImageTooLarge =
    "Image trop grande : 12 000 pixels de côté et 50 millions de pixels au plus";
// The count of three is fixed in the sentence, so a change to the limit has to edit this text too.
inline constexpr const char* kAdsFull = "Trois publicités au maximum — supprimez-en une d'abord";

// Messaging
inline constexpr const char* kTemplateRequired = "Nom et texte requis";
inline constexpr const char* kMessageRequired = "Message requis";
inline constexpr const char* kNoQr = "Aucun QR code à scanner";

// Limits and replays
inline constexpr const char* kOutOfLimits = "Valeur hors limites : ";
inline constexpr const char* kOrderTotalTooLarge = "Le total de la commande dépasse le plafond autorisé";
inline constexpr const char* kIdempotencyKeyInvalid = "Valeur invalide pour Idempotency-Key";
// A stored request with the same Idempotency-Key but other values gets this text. Unlike
// kIntentRunning, retrying as it is will not help.
inline constexpr const char* kIdempotencyKeyReused = "Cette demande a déjà été enregistrée avec d'autres valeurs";
// Tells the caller to wait and retry, unlike kIdempotencyKeyReused, which describes a key already
// stored with other values.
inline constexpr const char* kIntentRunning =
    "Cette demande est encore en cours de traitement : patientez un instant puis réessayez";
inline constexpr const char* kMessageNotQueued = "Ce message n'est plus en file d'attente";

// Request framing
inline constexpr const char* kLengthRequired =
    "Longueur du corps de requête requise : envoyez Content-Length ou un corps en morceaux (chunked)";
inline constexpr const char* kBadFraming = "Corps de requête mal délimité";
inline constexpr const char* kHeadTooLarge = "En-têtes de requête trop volumineux";
// Storage
inline constexpr const char* kDiskFullSignIn =
    "Disque du serveur plein : la connexion n'a pas pu être enregistrée. Libérez de l'espace disque puis réessayez";
inline constexpr const char* kDiskFullUpload =
    "Disque du serveur plein : le fichier n'est pas enregistré. Libérez de l'espace disque puis réessayez";
inline constexpr const char* kMediaFolderNotWritable =
    "Le dossier des médias du serveur n'accepte pas l'écriture : le fichier n'est pas enregistré. Donnez au serveur "
    "le droit d'écrire dans ce dossier puis réessayez";
}  // namespace msg
