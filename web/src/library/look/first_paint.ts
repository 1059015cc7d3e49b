// Runs before the first paint of the library page (a blocking script in the head): the page
// starts in the theme and the language chosen last time, so a dark library never flashes a
// light loading screen and upper-case labels follow the language's own case rules from the
// first frame. The store keeps both up to date once the native state arrives.
import { applyLanguage, applyTheme, storedTheme } from './document_look';
import { storedLocale } from '../i18n/locale';

applyTheme(storedTheme());
applyLanguage(storedLocale());
